/*
 * Dispatches each host command to the method that handles it and supplies the defaults for setup,
 * dialogs and instance data. AeCommand wraps the host's arguments in one AeData record, which the
 * handlers share and whose error field becomes the command's result. Global setup fills in the
 * plug-in id and main window before the derived class's Setup runs, so Setup can use both.
 */
#include "ae_plugin.h"

#include <iostream>

#include "aegp_suite_handler.h"
#include "plugin_constants.h"
#include "plugin_dialogs.h"

// These checks stop the build when a version part or a flag changes without its packed constant,
// or the other way round.
static_assert(QV_PLUGIN_PACKED_VERSION ==
              PF_PackVersion(QV_PLUGIN_VERSION_MAJOR, QV_PLUGIN_VERSION_MINOR,
                             QV_PLUGIN_VERSION_THIRD, PF_Stage_DEVELOP, QV_PLUGIN_VERSION_BUILD));
static_assert(QV_PLUGIN_OUT_FLAGS ==
              (PF_OutFlag_CUSTOM_UI | PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI));
static_assert(QV_PLUGIN_OUT_FLAGS2 ==
              (PF_OutFlag2_USES_3D_CAMERA | PF_OutFlag2_USES_3D_LIGHTS |
               PF_OutFlag2_HONORS_START_COLLAPSED | PF_OutFlag2_SMART_RENDER |
               PF_OutFlag2_FLOAT_COLOR_AWARE));

PF_Err AePlugin::AeCommand(PF_Cmd command, PF_InData* inData, PF_OutData* outData,
                           PF_ParamDef* params[], void* extra)
{
    AeData data{inData, outData, params, extra, PF_Err_NONE};

    switch (command) {
    case PF_Cmd_ABOUT:
        About(&data);
        break;
    case PF_Cmd_GLOBAL_SETUP:
        GlobalSetup(&data);
        break;
    case PF_Cmd_GLOBAL_SETDOWN:
        GlobalShutdown(&data);
        break;
    case PF_Cmd_PARAMS_SETUP:
        // AeParams uses this count as its running index, so it must be zero before the first
        // parameter is added.
        outData->num_params = 0;
        SetupParams(&data);
        // The host's own input layer is parameter 0.
        outData->num_params += 1;
        break;
    case PF_Cmd_SEQUENCE_SETUP:
        // Both records receive the new handle, so neither is left with the one it replaces.
        outData->sequence_data = inData->sequence_data = CreateInstanceData(&data);
        break;
    case PF_Cmd_SEQUENCE_RESETUP:
        outData->sequence_data = inData->sequence_data =
            UnflattenInstanceData(&data, inData->sequence_data);
        break;
    case PF_Cmd_SEQUENCE_FLATTEN:
        outData->sequence_data = inData->sequence_data =
            FlattenInstanceData(&data, inData->sequence_data);
        break;
    case PF_Cmd_SEQUENCE_SETDOWN:
        // The handle is released first and cleared in both records afterwards.
        DeleteInstanceData(&data, inData->sequence_data);
        outData->sequence_data = inData->sequence_data = nullptr;
        break;
    case PF_Cmd_DO_DIALOG:
        Dialog(&data);
        break;
    case PF_Cmd_USER_CHANGED_PARAM:
        ChangedParam(&data);
        break;
    case PF_Cmd_UPDATE_PARAMS_UI:
        UpdateParams(&data);
        break;
    case PF_Cmd_EVENT:
        Event(&data);
        break;
    case PF_Cmd_GENERAL:
        GeneralCallback(&data);
        break;
    case PF_Cmd_ARBITRARY_CALLBACK:
        DataCallback(&data);
        break;
    case PF_Cmd_SMART_PRE_RENDER:
        SmartPreRender(&data);
        break;
    case PF_Cmd_SMART_RENDER:
        SmartRender(&data);
        break;
    default:
        // Commands without a case succeed without doing anything.
        break;
    }
    return data.error;
}

void AePlugin::GlobalSetup(AeData* data)
{
    data->outData->my_version = QV_PLUGIN_PACKED_VERSION;
    data->outData->out_flags = QV_PLUGIN_OUT_FLAGS;
    data->outData->out_flags2 = QV_PLUGIN_OUT_FLAGS2;

    std::clog << "## " << QV_PLUGIN_NAME << " " << QV_PLUGIN_VERSION_MAJOR << "."
              << QV_PLUGIN_VERSION_MINOR << "." << QV_PLUGIN_VERSION_THIRD << " ("
              << QV_PLUGIN_VERSION_BUILD << ")";

    {
        // The block ends the suite handler's life before Setup is called.
        AEGP_SuiteHandler suites(data->inData->basic_suite);
        suites.Get<AEGP_UtilitySuite10>().register_with_aegp(nullptr, QV_PLUGIN_NAME, &pluginId);
    }

#ifdef _WIN32
    data->inData->utils->get_platform_data(data->inData->effect_ref, PF_PlatData_MAIN_WINDOW,
                                           &hostMainWindow);
#endif

    Setup(data);
}

void AePlugin::GlobalShutdown(AeData* data)
{
    Shutdown(data);
}

void AePlugin::Dialog(AeData* data)
{
    PluginDialog(data);
}

void AePlugin::About(AeData*)
{
#ifdef _WIN32
    ShowAboutBox(hostMainWindow);
#else
    ShowAboutBox(nullptr);
#endif
}

// By default an instance has no data, so its handle is null. A class that returns a real handle
// here also has to override the delete, flatten and unflatten methods: the defaults free nothing
// and replace whatever handle they are given with null.
PF_Handle AePlugin::CreateInstanceData(AeData*)
{
    return nullptr;
}

void AePlugin::DeleteInstanceData(AeData*, PF_Handle) {}

PF_Handle AePlugin::FlattenInstanceData(AeData*, PF_Handle)
{
    return nullptr;
}

PF_Handle AePlugin::UnflattenInstanceData(AeData*, PF_Handle)
{
    return nullptr;
}

void AePlugin::GeneralCallback(AeData*) {}
