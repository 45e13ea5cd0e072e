// The suites of the headless host, over its composition and its records.

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "host_bridge.h"
#include "render_stages_suite.h"

namespace headless {

namespace {

// RegisterWithAegp hands this id out, and GetNewEffectForEffect records a fault when it is given a
// different one.
constexpr AEGP_PluginID assignedPluginId = 77;

// Only the addresses of these members are used, as handles for the drawing, supplier and surface.
// Separate members give separate addresses, so one kind of handle cannot pass the check for
// another; the integers themselves are not read.
struct DrawingObjects {
    int drawing;
    int supplier;
    int surface;
};
DrawingObjects drawingObjects;

// Rounds to the nearest tick of the given scale: 1.5 seconds at scale 30 is 45/30.
A_Time CompTime(double seconds, std::uint32_t scale)
{
    return {static_cast<std::int32_t>(std::lround(seconds * scale)), scale};
}

// A null time or a zero scale reads as 0 seconds, which avoids a division by zero. Callers that
// must tell a missing time from time 0 check the pointer themselves.
double SecondsOf(const A_Time* time)
{
    return time && time->scale ? static_cast<double>(time->value) / time->scale : 0.0;
}

// The handle is the layer's own address, and null stays null. It is good only while the
// composition's layers stay in place; HostBridge::Layer turns it back and checks it against the
// current list.
AEGP_LayerH Handle(const HostLayer* layer)
{
    return reinterpret_cast<AEGP_LayerH>(const_cast<HostLayer*>(layer));
}

Composition& Comp()
{
    return HostBridge::Active().composition;
}

// AEGP PF Interface Suite 1

PF_Err GetEffectLayer(PF_EffectRef effect, AEGP_LayerH* layer)
{
    if (!layer || !HostBridge::InstanceOf(effect))
        return PF_Err_BAD_CALLBACK_PARAM;
    *layer = Handle(&Comp().layers.at(Comp().effectLayer));
    return PF_Err_NONE;
}

// Makes a reference record that the host owns until DisposeEffect erases it. An unexpected plug-in
// id is recorded as a fault.
PF_Err GetNewEffectForEffect(AEGP_PluginID plugin, PF_EffectRef effect, AEGP_EffectRefH* effectRef)
{
    HostState& host = HostBridge::Active();
    EffectInstance* instance = HostBridge::InstanceOf(effect);
    if (!effectRef || !instance)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (plugin != assignedPluginId)
        HostBridge::Active().Fault("a plug-in id the host did not assign");
    auto record = std::make_unique<AEGP_EffectRec>(AEGP_EffectRec{instance});
    *effectRef = record.get();
    // The key is the record's address. It is computed before emplace runs, and std::move by itself
    // takes nothing, so the pointer is still set whichever argument is evaluated first.
    host.effectRefs.emplace(record.get(), std::move(record));
    return PF_Err_NONE;
}

// Adds the effect layer's offset in the caller's own scale, so no precision is lost to a change of
// scale. Time 10 at scale 30 with an offset of 2 seconds becomes 70/30. A zero scale is refused.
PF_Err ConvertEffectToCompTime(PF_EffectRef effect, std::int32_t time, std::uint32_t timeScale,
                               A_Time* compTime)
{
    if (!compTime || !HostBridge::InstanceOf(effect) || timeScale == 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    *compTime = {time + static_cast<std::int32_t>(std::lround(Comp().effectLayerOffset * timeScale)),
                 timeScale};
    return PF_Err_NONE;
}

// Having no active camera is not an error: the call succeeds and gives a null handle, which the
// caller must check.
PF_Err GetEffectCamera(PF_EffectRef effect, const A_Time* compTime, AEGP_LayerH* camera)
{
    if (!camera || !compTime || !HostBridge::InstanceOf(effect))
        return PF_Err_BAD_CALLBACK_PARAM;
    *camera = Handle(Comp().ActiveCamera(SecondsOf(compTime)));
    return PF_Err_NONE;
}

// Gives the camera's placement, its distance to the image plane and the size of that plane. All
// the pointers are checked before any output is written, so a refused call changes nothing.
PF_Err GetEffectCameraMatrix(PF_EffectRef effect, const A_Time* compTime, A_Matrix4* matrix,
                             double* distance, std::int16_t* width, std::int16_t* height)
{
    if (!compTime || !matrix || !distance || !width || !height || !HostBridge::InstanceOf(effect))
        return PF_Err_BAD_CALLBACK_PARAM;
    const Composition& comp = Comp();
    const double seconds = SecondsOf(compTime);
    // An active camera supplies its own matrix, with its zoom as the distance. Without one, the
    // default camera sits over the centre of the frame and back by the default distance: for 1920
    // by 1080 that is (960, 540, -distance). The distance is set first because the matrix reads
    // it.
    if (const HostLayer* camera = comp.ActiveCamera(seconds)) {
        *matrix = camera->ToWorldAt(seconds);
        *distance = camera->StreamAt(AEGP_LayerStream_ZOOM, seconds).v[0];
    } else {
        *distance = comp.DefaultCameraDistance();
        *matrix = TranslationMatrix(comp.width / 2.0, comp.height / 2.0, -*distance);
    }
    // The image plane is the composition's frame in its own pixels, with a
    // camera layer or without, whatever shape those pixels have.
    *width = static_cast<std::int16_t>(comp.width);
    *height = static_cast<std::int16_t>(comp.height);
    return PF_Err_NONE;
}

// AEGP Layer Suite 11

PF_Err GetLayerParentComp(AEGP_LayerH layer, AEGP_CompH* comp)
{
    if (!comp || !HostBridge::Layer(layer))
        return PF_Err_BAD_CALLBACK_PARAM;
    *comp = reinterpret_cast<AEGP_CompH>(&Comp());
    return PF_Err_NONE;
}

// Composition and item handles are both the address of the one composition, which is why this
// takes a void pointer and serves both. Any other value, null included, is recorded as a fault,
// and callers turn false into an error.
bool ValidComp(const void* comp)
{
    if (comp != &Comp()) {
        HostBridge::Active().Fault("a composition or item the host did not give");
        return false;
    }
    return true;
}

PF_Err GetCompNumLayers(AEGP_CompH comp, std::int32_t* count)
{
    if (!count || !ValidComp(comp))
        return PF_Err_BAD_CALLBACK_PARAM;
    *count = static_cast<std::int32_t>(Comp().layers.size());
    return PF_Err_NONE;
}

// Indexes start at 0 and follow the order of the composition's layers. The output is cleared
// before the range check, so an index out of range leaves a null handle, not an old one.
PF_Err GetCompLayerByIndex(AEGP_CompH comp, std::int32_t index, AEGP_LayerH* layer)
{
    if (!layer || !ValidComp(comp))
        return PF_Err_BAD_CALLBACK_PARAM;
    *layer = nullptr;
    if (index < 0 || index >= static_cast<std::int32_t>(Comp().layers.size()))
        return PF_Err_BAD_CALLBACK_PARAM;
    *layer = Handle(&Comp().layers[static_cast<std::size_t>(index)]);
    return PF_Err_NONE;
}

PF_Err GetLayerObjectType(AEGP_LayerH layer, std::int32_t* type)
{
    const HostLayer* l = HostBridge::Layer(layer);
    if (!type || !l)
        return PF_Err_BAD_CALLBACK_PARAM;
    *type = l->objectType;
    return PF_Err_NONE;
}

// The unnamed argument is ignored: the in point is given in the composition's time scale whatever
// the caller passes there. GetLayerDuration does the same.
PF_Err GetLayerInPoint(AEGP_LayerH layer, std::int32_t, A_Time* inPoint)
{
    const HostLayer* l = HostBridge::Layer(layer);
    if (!inPoint || !l)
        return PF_Err_BAD_CALLBACK_PARAM;
    *inPoint = CompTime(l->inPoint, Comp().timeScale);
    return PF_Err_NONE;
}

PF_Err GetLayerDuration(AEGP_LayerH layer, std::int32_t, A_Time* duration)
{
    const HostLayer* l = HostBridge::Layer(layer);
    if (!duration || !l)
        return PF_Err_BAD_CALLBACK_PARAM;
    *duration = CompTime(l->duration, Comp().timeScale);
    return PF_Err_NONE;
}

PF_Err IsVideoActive(AEGP_LayerH layer, std::uint8_t* active)
{
    const HostLayer* l = HostBridge::Layer(layer);
    if (!active || !l)
        return PF_Err_BAD_CALLBACK_PARAM;
    *active = l->videoActive ? 1 : 0;
    return PF_Err_NONE;
}

PF_Err GetLayerId(AEGP_LayerH layer, std::uint32_t* id)
{
    const HostLayer* l = HostBridge::Layer(layer);
    if (!id || !l)
        return PF_Err_BAD_CALLBACK_PARAM;
    *id = l->id;
    return PF_Err_NONE;
}

// The time is used as composition time, with no effect layer offset taken off.
PF_Err GetLayerToWorldXform(AEGP_LayerH layer, const A_Time* compTime, A_Matrix4* transform)
{
    const HostLayer* l = HostBridge::Layer(layer);
    if (!transform || !compTime || !l)
        return PF_Err_BAD_CALLBACK_PARAM;
    *transform = l->ToWorldAt(SecondsOf(compTime));
    return PF_Err_NONE;
}

PF_Err GetLayerFlags(AEGP_LayerH layer, std::uint32_t* flags)
{
    const HostLayer* l = HostBridge::Layer(layer);
    if (!flags || !l)
        return PF_Err_BAD_CALLBACK_PARAM;
    *flags = l->flags;
    return PF_Err_NONE;
}

// AEGP Camera Suite 2

PF_Err GetCameraFilmSize(AEGP_LayerH camera, std::int32_t* units, double* filmSize)
{
    const HostLayer* l = HostBridge::Layer(camera);
    if (!units || !filmSize || !l || l->objectType != AEGP_ObjectType_CAMERA)
        return PF_Err_BAD_CALLBACK_PARAM;
    *units = l->filmSizeUnits;
    *filmSize = l->filmSize;
    return PF_Err_NONE;
}

PF_Err GetCameraType(AEGP_LayerH camera, std::int32_t* type)
{
    const HostLayer* l = HostBridge::Layer(camera);
    if (!type || !l || l->objectType != AEGP_ObjectType_CAMERA)
        return PF_Err_BAD_CALLBACK_PARAM;
    *type = l->cameraType;
    return PF_Err_NONE;
}

// AEGP Comp Suite 11

PF_Err GetItemFromComp(AEGP_CompH comp, AEGP_ItemH* item)
{
    if (!item || !ValidComp(comp))
        return PF_Err_BAD_CALLBACK_PARAM;
    *item = reinterpret_cast<AEGP_ItemH>(&Comp());
    return PF_Err_NONE;
}

PF_Err GetCompFlags(AEGP_CompH comp, std::uint32_t* flags)
{
    if (!flags || !ValidComp(comp))
        return PF_Err_BAD_CALLBACK_PARAM;
    *flags = Comp().flags;
    return PF_Err_NONE;
}

PF_Err GetCompShutterAnglePhase(AEGP_CompH comp, A_Ratio* angle, A_Ratio* phase)
{
    if (!angle || !phase || !ValidComp(comp))
        return PF_Err_BAD_CALLBACK_PARAM;
    *angle = Comp().shutterAngle;
    *phase = Comp().shutterPhase;
    return PF_Err_NONE;
}

// AEGP Item Suite 10

PF_Err GetItemPixelAspectRatio(AEGP_ItemH item, A_Ratio* pixelAspect)
{
    if (!pixelAspect || !ValidComp(item))
        return PF_Err_BAD_CALLBACK_PARAM;
    *pixelAspect = Comp().pixelAspect;
    return PF_Err_NONE;
}

// AEGP Stream Suite 7

AEGP_StreamRefH KeepStream(AEGP_StreamRec stream)
{
    HostState& host = HostBridge::Active();
    auto record = std::make_unique<AEGP_StreamRec>(stream);
    AEGP_StreamRefH handle = record.get();
    host.streams.emplace(handle, std::move(record));
    return handle;
}

// Looks the pointer up as a key without reading through it, so a handle already disposed of can be
// tested. Callers must do this before they touch the record's members.
bool ValidStream(AEGP_StreamRefH stream)
{
    if (!stream || !HostBridge::Active().streams.count(stream)) {
        HostBridge::Active().Fault("a stream the host did not give, or gave back already");
        return false;
    }
    return true;
}

// A layer stream is marked by its null instance, which is how GetNewStreamValue and
// SetDynamicStreamFlag tell it from an effect stream. The stream's number is passed on unchecked
// to the layer when a value is read.
PF_Err GetNewLayerStream(AEGP_PluginID, AEGP_LayerH layer, std::int32_t which, AEGP_StreamRefH* stream)
{
    const HostLayer* l = HostBridge::Layer(layer);
    if (!stream || !l)
        return PF_Err_BAD_CALLBACK_PARAM;
    *stream = KeepStream({nullptr, 0, l, which});
    return PF_Err_NONE;
}

// Indexes run from 1 to the number of parameters; 0 is refused. The reference must be found in the
// host's map before its instance is read, and the output is null after any failure past the first
// check.
PF_Err GetNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect, std::int32_t index,
                                 AEGP_StreamRefH* stream)
{
    HostState& host = HostBridge::Active();
    if (!stream)
        return PF_Err_BAD_CALLBACK_PARAM;
    *stream = nullptr;
    if (!effect || !host.effectRefs.count(effect)) {
        HostBridge::Active().Fault("an effect reference the host did not give, or took back already");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (index < 1 || index > static_cast<std::int32_t>(host.params.size())) {
        HostBridge::Active().Fault("an effect stream of index " + std::to_string(index) + " out of range");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *stream = KeepStream({effect->instance, index, nullptr, 0});
    return PF_Err_NONE;
}

// Effect streams are read through ValueAt and layer streams through StreamAt. Each success adds
// one to openStreamValues, which DisposeStreamValue takes off again.
PF_Err GetNewStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, std::int32_t timeMode,
                         const A_Time* time, std::uint8_t, AEGP_StreamValue* value)
{
    HostState& host = HostBridge::Active();
    if (!value)
        return PF_Err_BAD_CALLBACK_PARAM;
    // Clearing comes before the other checks so that a failed query leaves a null stream, the mark
    // by which DisposeStreamValue knows that nothing was counted.
    std::memset(value, 0, sizeof *value);
    if (!time || !ValidStream(stream))
        return PF_Err_BAD_CALLBACK_PARAM;
    value->stream = stream;
    double seconds = SecondsOf(time);

    if (stream->instance) {
        // Effect tracks run on the layer's time. With an offset of 2 seconds, composition time 5
        // reads the track at 3. Layer streams below use the time as given.
        if (timeMode == AEGP_LTimeMode_CompTime)
            seconds -= host.composition.effectLayerOffset;
        // Going through ValueAt gives the same precision the plug-in sees in its parameter array:
        // a colour channel of 0.5 is stored as 128 and comes back as 128 / 255, about 0.502.
        const PF_ParamDef def = host.ValueAt(*stream->instance, stream->paramIndex, seconds);
        switch (def.param_type) {
        case PF_Param_LAYER: {
            // ValueAt fills in only the chosen layer's size, so the id needs its own lookup. An id
            // with no matching layer is reported as 0.
            const HostLayer* chosen = host.ChosenLayer(*stream->instance, stream->paramIndex, seconds);
            value->val.layer_id = chosen ? chosen->id : 0;
            break;
        }
        case PF_Param_FLOAT_SLIDER:
            value->val.one_d = def.u.slider.value;
            break;
        case PF_Param_ANGLE:
            value->val.one_d = def.u.angle.value / 65536.0;
            break;
        case PF_Param_POPUP:
            value->val.one_d = def.u.popup.value;
            break;
        case PF_Param_CHECKBOX:
            value->val.one_d = def.u.checkbox.value;
            break;
        case PF_Param_POINT_3D:
            value->val.three_d[0] = def.u.point3d.x_value;
            value->val.three_d[1] = def.u.point3d.y_value;
            value->val.three_d[2] = def.u.point3d.z_value;
            break;
        case PF_Param_COLOR:
            value->val.color = {def.u.color.value.alpha / 255.0, def.u.color.value.red / 255.0,
                                def.u.color.value.green / 255.0, def.u.color.value.blue / 255.0};
            break;
        default:
            break;
        }
    } else {
        // StreamAt gives colours with alpha last, while the stream value wants alpha first. Other
        // streams copy their leading numbers in order.
        const StreamNumbers n = stream->layer->StreamAt(stream->which, seconds);
        if (stream->which == AEGP_LayerStream_COLOR)
            value->val.color = {n.v[3], n.v[0], n.v[1], n.v[2]};
        else
            std::memcpy(value->val.three_d, n.v, sizeof value->val.three_d);
    }
    ++host.openStreamValues;
    return PF_Err_NONE;
}

PF_Err DisposeStreamValue(AEGP_StreamValue* value)
{
    if (!value)
        return PF_Err_BAD_CALLBACK_PARAM;
    // A value whose query failed holds no stream and was never counted.
    if (value->stream)
        --HostBridge::Active().openStreamValues;
    // Clearing the stream keeps a second dispose of the same value from lowering the count twice.
    value->stream = nullptr;
    return PF_Err_NONE;
}

PF_Err DisposeStream(AEGP_StreamRefH stream)
{
    if (!ValidStream(stream))
        return PF_Err_BAD_CALLBACK_PARAM;
    // Destroys the record and ends the handle. Values read from the stream may still be disposed
    // of later, since that only tests their handle for null.
    HostBridge::Active().streams.erase(stream);
    return PF_Err_NONE;
}

// AEGP Dynamic Stream Suite 2

PF_Err SetDynamicStreamFlag(AEGP_StreamRefH stream, std::int32_t flag, std::uint8_t undoable,
                            std::uint8_t set)
{
    HostState& host = HostBridge::Active();
    if (!ValidStream(stream) || !stream->instance)
        return PF_Err_BAD_CALLBACK_PARAM;
    host.streamFlagCalls.push_back({stream->paramIndex, flag, undoable != 0, set != 0});
    if (flag == AEGP_DynStreamFlag_HIDDEN)
        stream->instance->hidden.at(static_cast<std::size_t>(stream->paramIndex)) = set != 0;
    return PF_Err_NONE;
}

// AEGP Light Suite 2

PF_Err GetLightType(AEGP_LayerH light, std::int32_t* type)
{
    const HostLayer* l = HostBridge::Layer(light);
    if (!type || !l || l->objectType != AEGP_ObjectType_LIGHT)
        return PF_Err_BAD_CALLBACK_PARAM;
    *type = l->lightType;
    return PF_Err_NONE;
}

// AEGP Effect Suite 2

PF_Err DisposeEffect(AEGP_EffectRefH effect)
{
    HostState& host = HostBridge::Active();
    if (!effect || !host.effectRefs.count(effect)) {
        HostBridge::Active().Fault("dispose of an effect reference the host did not give");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    host.effectRefs.erase(effect);
    return PF_Err_NONE;
}

// AEGP Utility Suite 10

PF_Err RegisterWithAegp(void*, const char* name, AEGP_PluginID* plugin)
{
    HostState& host = HostBridge::Active();
    if (!name || !plugin)
        return PF_Err_BAD_CALLBACK_PARAM;
    host.registeredName = name;
    ++host.registrations;
    *plugin = assignedPluginId;
    return PF_Err_NONE;
}

// PF Param Utils Suite 3: the state follows the value and, unless told
// otherwise, the chosen layer's pixels, so it changes exactly when a new
// texture is needed.

PF_Err GetCurrentState(PF_EffectRef effect, std::int32_t index, const A_Time* start,
                       const A_Time*, PF_State* state)
{
    HostState& host = HostBridge::Active();
    EffectInstance* instance = HostBridge::InstanceOf(effect);
    if (!state || !start || !instance || index < 1 ||
        index > static_cast<std::int32_t>(host.params.size()))
        return PF_Err_BAD_CALLBACK_PARAM;
    const double seconds = SecondsOf(start) - host.composition.effectLayerOffset;
    const HostLayer* chosen = host.ChosenLayer(*instance, index, seconds);
    const bool pixels = chosen && host.stateCoversPixels;
    // Both counts only grow, so their sum changes with either.
    const std::uint32_t words[4] = {static_cast<std::uint32_t>(index), chosen ? chosen->id : 0,
                                    pixels ? chosen->revision +
                                                 static_cast<std::uint32_t>(chosen->image.Assignments())
                                           : 0,
                                    pixels ? static_cast<std::uint32_t>(chosen->image.width) << 16 ^
                                                 static_cast<std::uint32_t>(chosen->image.height)
                                           : 0};
    std::memcpy(state->bytes, words, sizeof words);
    return PF_Err_NONE;
}

// Compares bytes only, so two states match when their words do, whichever effect reference is
// passed.
PF_Err AreStatesIdentical(PF_EffectRef, const PF_State* first, const PF_State* second,
                          std::uint8_t* identical)
{
    if (!first || !second || !identical)
        return PF_Err_BAD_CALLBACK_PARAM;
    *identical = std::memcmp(first->bytes, second->bytes, sizeof first->bytes) == 0;
    return PF_Err_NONE;
}

// PF Effect Custom UI Suite 1 and the DRAWBOT suites

PF_Err GetDrawingReference(PF_ContextH context, DRAWBOT_DrawRef* drawing)
{
    HostState& host = HostBridge::Active();
    if (!drawing)
        return PF_Err_BAD_CALLBACK_PARAM;
    *drawing = nullptr;
    if (context != EffectControlsContext()) {
        HostBridge::Active().Fault("a drawing context the host did not give");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // With noDrawingReference set, the call still succeeds but the reference stays null, so a
    // plug-in has to check the pointer as well as the error code.
    if (!host.noDrawingReference)
        *drawing = reinterpret_cast<DRAWBOT_DrawRef>(&drawingObjects.drawing);
    return PF_Err_NONE;
}

PF_Err GetSupplier(DRAWBOT_DrawRef drawing, DRAWBOT_SupplierRef* supplier)
{
    if (!supplier || drawing != reinterpret_cast<DRAWBOT_DrawRef>(&drawingObjects.drawing))
        return PF_Err_BAD_CALLBACK_PARAM;
    *supplier = reinterpret_cast<DRAWBOT_SupplierRef>(&drawingObjects.supplier);
    return PF_Err_NONE;
}

PF_Err GetSurface(DRAWBOT_DrawRef drawing, DRAWBOT_SurfaceRef* surface)
{
    if (!surface || drawing != reinterpret_cast<DRAWBOT_DrawRef>(&drawingObjects.drawing))
        return PF_Err_BAD_CALLBACK_PARAM;
    *surface = reinterpret_cast<DRAWBOT_SurfaceRef>(&drawingObjects.surface);
    return PF_Err_NONE;
}

// Image references are the image's position among those made, plus one.
DrawImage* ImageOf(DRAWBOT_ObjectRef object)
{
    HostState& host = HostBridge::Active();
    const std::uintptr_t number = reinterpret_cast<std::uintptr_t>(object);
    if (number == 0 || number > host.drawImages.size())
        return nullptr;
    return &host.drawImages[number - 1];
}

// Pixels take four bytes each, so a width of 100 needs rows of at least 400 bytes; longer rows are
// allowed.
PF_Err NewImageFromBuffer(DRAWBOT_SupplierRef supplier, std::int32_t width, std::int32_t height,
                          std::int32_t rowBytes, std::int32_t layout, const void* data,
                          DRAWBOT_ImageRef* image)
{
    HostState& host = HostBridge::Active();
    if (!image)
        return PF_Err_BAD_CALLBACK_PARAM;
    *image = nullptr;
    if (supplier != reinterpret_cast<DRAWBOT_SupplierRef>(&drawingObjects.supplier) || !data ||
        width <= 0 || height <= 0 || rowBytes < width * 4)
        return PF_Err_BAD_CALLBACK_PARAM;
    DrawImage made;
    made.width = width;
    made.height = height;
    made.rowBytes = rowBytes;
    made.pixelLayout = layout;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Copies whole rows with their padding, so the caller's buffer is not needed afterwards: 10
    // rows of 512 bytes make 5120. The cast makes the product a size_t, which a 32-bit
    // multiplication could overflow.
    made.pixels.assign(bytes, bytes + static_cast<std::size_t>(rowBytes) * height);
    // The size after this push is the new image's position plus one, which is exactly its
    // reference.
    host.drawImages.push_back(std::move(made));
    *image = reinterpret_cast<DRAWBOT_ImageRef>(static_cast<std::uintptr_t>(host.drawImages.size()));
    return PF_Err_NONE;
}

PF_Err ReleaseObject(DRAWBOT_ObjectRef object)
{
    DrawImage* image = ImageOf(object);
    if (!image || image->released) {
        HostBridge::Active().Fault("release of a drawing object the host did not give, or took back already");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The image is marked, not erased, which keeps later references and the positions in drawCalls
    // correct. A second release then faults.
    image->released = true;
    return PF_Err_NONE;
}

// Paints nothing: it records the image, origin and alpha for each accepted call. The image is
// stored by position, so reference 3 is recorded as 2. Released images are refused.
PF_Err DrawImageAt(DRAWBOT_SurfaceRef surface, DRAWBOT_SupplierRef supplier, DRAWBOT_ImageRef image,
                   const DRAWBOT_PointF32* origin, float alpha)
{
    HostState& host = HostBridge::Active();
    const DrawImage* drawn = ImageOf(image);
    if (surface != reinterpret_cast<DRAWBOT_SurfaceRef>(&drawingObjects.surface) ||
        supplier != reinterpret_cast<DRAWBOT_SupplierRef>(&drawingObjects.supplier) || !origin ||
        !drawn || drawn->released) {
        HostBridge::Active().Fault("draw_image with objects the host did not give");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    host.drawCalls.push_back(
        {reinterpret_cast<std::uintptr_t>(image) - 1, origin->x, origin->y, alpha});
    return PF_Err_NONE;
}

PF_Err StagesWanted(std::int32_t* wanted)
{
    HostState& host = HostBridge::Active();
    if (!wanted)
        return PF_Err_BAD_CALLBACK_PARAM;
    *wanted = host.stagesWanted ? 1 : 0;
    return PF_Err_NONE;
}

// Accepted only while a render result is set. A count of 0 may come with null arrays and empties
// the list.
PF_Err ReportStages(std::int32_t count, const char* const* names, const double* milliseconds)
{
    HostState& host = HostBridge::Active();
    if (!host.renderResult) {
        host.Fault("render stages reported outside a render");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (count < 0 || (count > 0 && (!names || !milliseconds))) {
        host.Fault("render stages reported without names or times");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Stages gather in a local list, so a missing name halfway leaves the earlier report
    // untouched. A complete report replaces the previous one and does not add to it.
    std::vector<RenderStage> stages;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!names[i]) {
            host.Fault("a render stage reported without a name");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        stages.push_back({names[i], milliseconds[i]});
    }
    host.renderResult->stages = std::move(stages);
    return PF_Err_NONE;
}

const QV_RenderStagesSuite1 renderStagesSuite = {StagesWanted, ReportStages};

// The tables are filled by position, so the functions must stand in the order of the suite's
// members. SuiteTable hands out their addresses, which static storage keeps good for the whole
// run.
const AEGP_PFInterfaceSuite1 pfInterfaceSuite = {
    GetEffectLayer, GetNewEffectForEffect, ConvertEffectToCompTime, GetEffectCamera,
    GetEffectCameraMatrix,
};
const AEGP_LayerSuite11 layerSuite = {
    GetLayerParentComp, GetCompNumLayers, GetCompLayerByIndex, GetLayerObjectType, GetLayerInPoint,
    GetLayerDuration,   IsVideoActive,    GetLayerId,          GetLayerToWorldXform, GetLayerFlags,
};
const AEGP_CameraSuite2 cameraSuite = {GetCameraFilmSize, GetCameraType};
const AEGP_CompSuite11 compSuite = {GetItemFromComp, GetCompFlags, GetCompShutterAnglePhase};
const AEGP_ItemSuite10 itemSuite = {GetItemPixelAspectRatio};
const AEGP_StreamSuite7 streamSuite = {
    GetNewLayerStream, GetNewEffectStreamByIndex, GetNewStreamValue, DisposeStreamValue, DisposeStream,
};
const AEGP_DynamicStreamSuite2 dynamicStreamSuite = {SetDynamicStreamFlag};
const AEGP_LightSuite2 lightSuite = {GetLightType};
const AEGP_EffectSuite2 effectSuite = {DisposeEffect};
const AEGP_UtilitySuite10 utilitySuite = {RegisterWithAegp};
const PF_ParamUtilsSuite3 paramUtilsSuite = {GetCurrentState, AreStatesIdentical};
const PF_EffectCustomUISuite1 customUISuite = {GetDrawingReference};
const DRAWBOT_DrawSuite1 drawSuite = {GetSupplier, GetSurface};
const DRAWBOT_SupplierSuite1 supplierSuite = {NewImageFromBuffer, ReleaseObject};
const DRAWBOT_SurfaceSuite1 surfaceSuite = {DrawImageAt};

// Name and version must both match exactly; a different version of a known suite gives null.
// Returning a void pointer lets tables of different types share one list.
template <typename Suite>
const void* Match(const char* name, std::int32_t version, const Suite& table)
{
    return version == Suite::suite_version && std::strcmp(name, Suite::suite_name) == 0 ? &table
                                                                                         : nullptr;
}

}  // namespace

// Tries each table in turn and returns the first match, or null for an unknown suite. A new suite
// needs both a table above and an entry in this list.
const void* HostBridge::SuiteTable(const char* name, std::int32_t version)
{
    for (const void* table : {
             Match(name, version, pfInterfaceSuite), Match(name, version, layerSuite),
             Match(name, version, cameraSuite), Match(name, version, compSuite),
             Match(name, version, itemSuite), Match(name, version, streamSuite),
             Match(name, version, dynamicStreamSuite), Match(name, version, lightSuite),
             Match(name, version, effectSuite), Match(name, version, utilitySuite),
             Match(name, version, paramUtilsSuite), Match(name, version, customUISuite),
             Match(name, version, drawSuite), Match(name, version, supplierSuite),
             Match(name, version, surfaceSuite), Match(name, version, renderStagesSuite)}) {
        if (table)
            return table;
    }
    return nullptr;
}

// Turns a handle back into a layer, or into null, which callers report as a bad parameter. An
// unknown handle is also recorded as a fault, while a null one is not. The cast pointer is only
// compared by address until it is known to be one of the composition's layers.
const HostLayer* HostBridge::Layer(AEGP_LayerH layer)
{
    HostState& host = Active();
    const auto* wanted = reinterpret_cast<const HostLayer*>(layer);
    if (!host.ValidLayer(wanted)) {
        if (layer)
            host.Fault("a layer the host did not give");
        return nullptr;
    }
    return wanted;
}

}  // namespace headless
