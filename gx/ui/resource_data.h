#pragma once

#include <string>

namespace gx {

/** Where a widget's image came from, as its file getters hand it back: texture type (a
 *  `ui::Widget::TextureResType` value), file name and, for atlas frames, the plist name. */
struct ResourceData
{
    int type = 0;
    std::string file;
    std::string plist;
};

} // namespace gx
