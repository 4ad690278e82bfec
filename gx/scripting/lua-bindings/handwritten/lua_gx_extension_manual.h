#pragma once
// The hand-written functions of the extension classes in module "gx", and the adapters through which a scroll
// view or table view asks script functions.

#include "gx/base/ref.h"
#include "gx/extension/table_view.h"

struct lua_State;

namespace gx {

/** A scroll view's delegate that calls the view's script handlers of event numbers 0 (scroll) and 1 (zoom) with
 *  the empty string. Held by the view it serves and by that view's user object. */
class LuaScrollViewDelegate : public Ref, public extension::ScrollViewDelegate
{
public:
    void scrollViewDidScroll(extension::ScrollView* view) override;
    void scrollViewDidZoom(extension::ScrollView* view) override;
};

/** A table view's delegate that calls the view's script handlers of event numbers 0 to 5. */
class LUA_TableViewDelegate : public Ref, public extension::TableViewDelegate
{
public:
    void scrollViewDidScroll(extension::ScrollView* view) override;
    void scrollViewDidZoom(extension::ScrollView* view) override;
    void cellTouched(extension::TableView* table, extension::TableViewCell* cell) override;
    void cellHighlighted(extension::TableView* table, extension::TableViewCell* cell) override;
    void cellUnhighlighted(extension::TableView* table, extension::TableViewCell* cell) override;
    void cellWillRecycle(extension::TableView* table, extension::TableViewCell* cell) override;
};

/**
 * A table view's data source that asks the view's script handlers of event numbers 6 (size: width, height), 7 (a
 * gx.TableViewCell) and 8 (the count). Missing or failing handlers give a zero size, no cell and no cells; what a
 * script answers is checked before the table view sees it.
 */
class LUA_TableViewDataSource : public Ref, public extension::TableViewDataSource
{
public:
    /** Counts above this are refused (with a log line) as no cells: the table measures every cell it has. */
    static constexpr int64_t kMaxCells = int64_t{1} << 20;

    Size tableCellSizeForIndex(extension::TableView* table, int64_t idx) override;
    extension::TableViewCell* tableCellAtIndex(extension::TableView* table, int64_t idx) override;
    int64_t numberOfCellsInTableView(extension::TableView* table) override;
};

} // namespace gx

/** Adds the hand-written functions to the extension class tables registered before it (absent ones are skipped):
 *  gx.Control's event handlers, gx.ScrollView's and gx.TableView's delegates and script handlers, gx.TableView's
 *  create, gx.EventListenerAssetsManagerEx's create. 1. */
int register_extension_manual(lua_State* L);
