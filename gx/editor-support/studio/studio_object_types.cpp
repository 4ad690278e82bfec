/*
 * Connects class names in scene files with the objects that read them. One function hands the type
 * records of the readers and components to the object factory, which can then make them by name;
 * the other turns the editor's older or alternative widget names into the names those readers are
 * registered under. A name is mapped first and then gets "Reader" appended for the lookup, so
 * "Label" becomes "Text" and finds "TextReader".
 */
#include "gx/editor-support/studio/studio_object_types.h"

#include "gx/editor-support/studio/armature_node_reader.h"
#include "gx/editor-support/studio/bone_node_reader.h"
#include "gx/editor-support/studio/button_reader.h"
#include "gx/editor-support/studio/check_box_reader.h"
#include "gx/editor-support/studio/com_attribute.h"
#include "gx/editor-support/studio/com_audio.h"
#include "gx/editor-support/studio/com_controller.h"
#include "gx/editor-support/studio/com_extension_data.h"
#include "gx/editor-support/studio/com_render.h"
#include "gx/editor-support/studio/game_map_reader.h"
#include "gx/editor-support/studio/image_view_reader.h"
#include "gx/editor-support/studio/layout_reader.h"
#include "gx/editor-support/studio/list_view_reader.h"
#include "gx/editor-support/studio/loading_bar_reader.h"
#include "gx/editor-support/studio/node_reader.h"
#include "gx/editor-support/studio/page_view_reader.h"
#include "gx/editor-support/studio/particle_reader.h"
#include "gx/editor-support/studio/scroll_view_reader.h"
#include "gx/editor-support/studio/single_node_reader.h"
#include "gx/editor-support/studio/skeleton_node_reader.h"
#include "gx/editor-support/studio/slider_reader.h"
#include "gx/editor-support/studio/sprite_reader.h"
#include "gx/editor-support/studio/tab_control_reader.h"
#include "gx/editor-support/studio/text_atlas_reader.h"
#include "gx/editor-support/studio/text_bmfont_reader.h"
#include "gx/editor-support/studio/text_field_reader.h"
#include "gx/editor-support/studio/text_reader.h"
#include "gx/editor-support/studio/widget_reader.h"
#include "gx/ui/layout.h"

namespace studio {

// The records are static objects defined in other source files, so this must run after static
// initialisation, not from the constructor of another global. A reader left out of this list
// cannot be found by name in the factory, even though its record exists.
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

// Matches whole names, case included, and maps once: the result is not looked up again.
// "LabelAtlas" gives "TextAtlas", while "labelatlas" comes back as it was.
std::string mapStudioClassName(const std::string& name)
{
    if (name == "Panel")
        return "Layout";
    if (name == "TextArea" || name == "Label")
        return "Text";
    if (name == "TextButton")
        return "Button";
    if (name == "LabelAtlas")
        return "TextAtlas";
    if (name == "LabelBMFont")
        return "TextBMFont";
    // Names that need no change, such as "Button" or "Sprite", pass through, and so do unknown and
    // empty ones; the caller finds out at the factory lookup.
    return name;
}

} // namespace studio
