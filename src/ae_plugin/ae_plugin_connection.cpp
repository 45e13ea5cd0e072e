#include "ae_plugin_connection.h"

#include <exception>
#include <string>
#include <utility>

#include "aegp_suite_handler.h"
#include "plugin_constants.h"
#include "qvsdk/utils/qv_exception.h"
#include "render_report.h"
#include "render_stages_suite.h"
#include "sphere_factory.h"
#include "src/sphere/sphere.h"

AePluginConnection::AePluginConnection() = default;

AePluginConnection::~AePluginConnection() = default;

void AePluginConnection::Setup(AeData* data)
{
    // Only a host of ours offers the suite.
    std::int32_t wanted = 0;
    {
        AEGP_SuiteHandler suites(data->inData->basic_suite);
        if (const QV_RenderStagesSuite1* stages = suites.Find<QV_RenderStagesSuite1>())
            stages->stages_wanted(&wanted);
    }
    stagesWanted = wanted != 0;
    std::unique_ptr<Sphere> created;
    try {
        created = CreateSphere(stagesWanted);
    } catch (const std::exception& failure) {
        throw qv_exception(std::string(QV_PLUGIN_NAME) + " failed to initialize with error:\n\n" +
                           failure.what());
    }
    // A Sphere held before goes only once the new one is in place.
    std::swap(sphere, created);
}

void AePluginConnection::Shutdown(AeData* data)
{
    // The images exist only after the host has drawn the banner, and then the
    // host has the drawing suites.
    if (bannerImage || bannerHoverImage) {
        AEGP_SuiteHandler suites(data->inData->basic_suite);
        const DRAWBOT_SupplierSuite1& supplier = suites.Get<DRAWBOT_SupplierSuite1>();
        for (DRAWBOT_ImageRef* image : {&bannerImage, &bannerHoverImage}) {
            if (*image)
                supplier.release_object(std::exchange(*image, nullptr));
        }
    }
    if (sphere)
        ReportTexturesHeld(sphere->GetRendererThread());
    sphere.reset();
}

void AePluginConnection::ChangedParam(AeData*) {}

void AePluginConnection::PluginDialog(AeData*) {}

void AePluginConnection::DataCallback(AeData*) {}

void AePluginConnection::GeneralCallback(AeData*) {}
