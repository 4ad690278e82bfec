/*
 * Adds the studio readers and components to the shared object factory, and translates stored class
 * names into the widget class names they stand for. The two functions are independent:
 * registration changes the ObjectFactory singleton, while the translation is a pure function of
 * its argument and needs no registration first. Each class name the translation substitutes has a
 * reader type in the registration list, such as TextReader for "Text".
 */
#include "gx/studio/loader/studio_object_types.h"

#include "gx/studio/loader/armature_node_reader.h"
#include "gx/studio/loader/bone_node_reader.h"
#include "gx/studio/loader/button_reader.h"
#include "gx/studio/loader/check_box_reader.h"
#include "gx/studio/legacy_scene/com_attribute.h"
#include "gx/studio/legacy_scene/com_audio.h"
#include "gx/studio/legacy_scene/com_controller.h"
#include "gx/studio/timeline/com_extension_data.h"
#include "gx/studio/loader/com_render.h"
#include "gx/studio/loader/game_map_reader.h"
#include "gx/studio/loader/image_view_reader.h"
#include "gx/studio/loader/layout_reader.h"
#include "gx/studio/loader/list_view_reader.h"
#include "gx/studio/loader/loading_bar_reader.h"
#include "gx/studio/loader/node_reader.h"
#include "gx/studio/loader/page_view_reader.h"
#include "gx/studio/loader/particle_reader.h"
#include "gx/studio/loader/scroll_view_reader.h"
#include "gx/studio/loader/single_node_reader.h"
#include "gx/studio/loader/skeleton_node_reader.h"
#include "gx/studio/loader/slider_reader.h"
#include "gx/studio/loader/sprite_reader.h"
#include "gx/studio/loader/tab_control_reader.h"
#include "gx/studio/loader/text_atlas_reader.h"
#include "gx/studio/loader/text_bmfont_reader.h"
#include "gx/studio/loader/text_field_reader.h"
#include "gx/studio/loader/text_reader.h"
#include "gx/studio/loader/widget_reader.h"
#include "gx/ui/layout.h"

namespace studio {

// Order matters where two types share a name, because the earlier registration is the one that
// stays. A new reader or component needs its own line here, or its name will be gone once the
// factory has been emptied and refilled.
void registerObjectTypes()
{
    gx::ObjectFactory* factory = gx::ObjectFactory::getInstance();
    factory->registerType(NodeReader::__Type);
    factory->registerType(SingleNodeReader::__Type);
    factory->registerType(SpriteReader::__Type);
    factory->registerType(ParticleReader::__Type);
    factory->registerType(GameMapReader::__Type);
    factory->registerType(ComExtensionData::__Type);
    factory->registerType(ComRender::__Type);
    factory->registerType(ComAudio::__Type);
    factory->registerType(ComController::__Type);
    factory->registerType(ComAttribute::__Type);
    factory->registerType(WidgetReader::__Type);
    factory->registerType(ButtonReader::__Type);
    factory->registerType(ImageViewReader::__Type);
    factory->registerType(TextReader::__Type);
    factory->registerType(LayoutReader::__Type);
    factory->registerType(ScrollViewReader::__Type);
    factory->registerType(ListViewReader::__Type);
    factory->registerType(PageViewReader::__Type);
    // Sits inside the list, so on a clash the names above win over the widget names, and the
    // widget names win over those below.
    gx::ui::registerObjectTypes();
    factory->registerType(CheckBoxReader::__Type);
    factory->registerType(LoadingBarReader::__Type);
    factory->registerType(SliderReader::__Type);
    factory->registerType(TextAtlasReader::__Type);
    factory->registerType(TextBMFontReader::__Type);
    factory->registerType(TextFieldReader::__Type);
    factory->registerType(ArmatureNodeReader::__Type);
    factory->registerType(BoneNodeReader::__Type);
    factory->registerType(SkeletonNodeReader::__Type);
    factory->registerType(TabControlReader::__Type);
}

// Compares whole names, case included, and maps in one step. None of the results is itself a name
// that gets mapped, so applying it twice is harmless: "LabelAtlas" gives "TextAtlas", which then
// passes unchanged, as an empty name does.
std::string mapStudioClassName(const std::string& name)
{
    if (name == "Panel")
        return "Layout";
    // Two stored names share one class here, so the original name cannot be recovered from the
    // result.
    if (name == "TextArea" || name == "Label")
        return "Text";
    if (name == "TextButton")
        return "Button";
    if (name == "LabelAtlas")
        return "TextAtlas";
    if (name == "LabelBMFont")
        return "TextBMFont";
    return name;
}

} // namespace studio
