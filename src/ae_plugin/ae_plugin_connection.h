#pragma once

#include <cstdint>
#include <memory>

#include "ae_plugin.h"
#include "ae_suites.h"

class AEGP_SuiteHandler;
class Sphere;
struct MapSlotContext;

// The effect itself: owns the scene object and answers every operation the
// adapter dispatches. Made at global setup with every field empty; the Sphere
// exists once Setup has succeeded.
class AePluginConnection final : public AePlugin {
public:
    AePluginConnection();
    ~AePluginConnection() override;

    void Setup(AeData* data) override;
    void Shutdown(AeData* data) override;
    void SetupParams(AeData* data) override;
    void UpdateParams(AeData* data) override;
    PF_Handle CreateInstanceData(AeData* data) override;
    void DeleteInstanceData(AeData* data, PF_Handle handle) override;
    PF_Handle FlattenInstanceData(AeData* data, PF_Handle handle) override;
    PF_Handle UnflattenInstanceData(AeData* data, PF_Handle handle) override;
    void ChangedParam(AeData* data) override;
    void Render(AeData* data) override;
    void PreRender(AeData* data) override;
    void PluginDialog(AeData* data) override;
    void Event(AeData* data) override;
    void DataCallback(AeData* data) override;
    void GeneralCallback(AeData* data) override;

private:
    // The sample count and shutter fraction of the frame.
    void GetMotionBlur(AeData* data, unsigned& samples, float& shutter);
    // The settings, lights and map textures of one motion-blur sample.
    sphere_properties ReadProperties(AeData* data, ae_instance_properties& instance);
    // The renderer texture of a map slot, reloaded only when the host's state
    // of the layer parameter, the layer's size or the conversion mode changed.
    std::uint32_t UpdateMapSlot(MapSlotContext& context, std::uint32_t id, instance_map_slot& slot,
                                std::int32_t mode);
    void HideParam(AEGP_SuiteHandler& suites, AEGP_EffectRefH effect, std::uint32_t id, bool hide);
    bool HasLayerSelected(AeData* data, AEGP_SuiteHandler& suites, AEGP_EffectRefH effect,
                          std::uint32_t id);
    // A draw event: the banner's state of the hover flag at the control's
    // frame when the control is the banner.
    void DrawBanner(AeData* data, PF_EventExtra& event, bool banner);
    // Hands the frame's stages to the host that asked for them.
    void ReportStages(AeData* data);

    // The running-average counter of the frame being rendered.
    float sampleCounter = 0.0f;
    std::unique_ptr<Sphere> sphere;
    // The host asked at global setup for the stages of each frame.
    bool stagesWanted = false;
    // The decoded banner, four bytes per pixel; made by the first draw.
    std::unique_ptr<std::uint8_t[]> bannerPixels;
    std::int32_t bannerWidth = 0;
    std::int32_t bannerHeight = 0;
    // Host drawing images of the banner's two states; made by the first draws.
    DRAWBOT_ImageRef bannerImage = nullptr;
    DRAWBOT_ImageRef bannerHoverImage = nullptr;
    bool hover = false;
};
