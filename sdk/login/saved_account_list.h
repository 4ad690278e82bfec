#pragma once
// The drop-down list of saved accounts under the last-account box.

#include "sdk/base/sdk_value.h"
#include "sdk/platform/ui_view.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdk {

/** Choosing a row hands its account to the owner; a row's delete button asks the owner to confirm. Main thread. */
class SavedAccountList : public TableViewDataSource,
                         public TableViewDelegate,
                         public std::enable_shared_from_this<SavedAccountList>
{
public:
    struct Actions
    {
        /** The image of the bundle by name. */
        std::function<std::string(const std::string&)> image;
        /** A row's delete button was tapped (its tag is the row). */
        std::function<void(Button&)> deleteTapped;
        /** A row still saved was chosen. */
        std::function<void(const SdkValue&)> chosen;
    };
    explicit SavedAccountList(Actions actions);

    /** Whether the list is open; one flag for the process. */
    static bool isOpen();
    /** Opens the list under the box on the panel, or closes it when open. */
    void toggle(Button& sender, const std::shared_ptr<View>& box, const std::shared_ptr<View>& panel);
    /** The table while the list was opened last; empty before. */
    const std::shared_ptr<TableView>& table() const { return m_table; }
    /** The saved accounts the rows show, read when the list opened. */
    std::vector<SdkValue>& rows() { return m_rows; }

    size_t numberOfRows(TableView& table) override;
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, size_t row) override;
    double heightForRow(TableView& table, size_t row) override;
    void didSelectRow(TableView& table, size_t row) override;

private:
    Actions m_actions;
    std::weak_ptr<View> m_box;
    std::shared_ptr<TableView> m_table;
    std::vector<SdkValue> m_rows;
};

} // namespace sdk
