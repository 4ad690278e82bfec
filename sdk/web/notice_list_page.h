#pragma once
// The notice list: the rows of a notice text in a table with an "Agree" button under it,
// shown over the login controller after a login that meets a blocking notice. Main thread only.

#include "sdk/platform/ui_view.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

class NoticeListPage : public sdk::ViewController,
                       public sdk::TableViewDataSource,
                       public sdk::TableViewDelegate
{
public:
    /** The rows a notice shows at most; the rest of a longer notice is left out (logged). */
    static constexpr size_t kMaxRows = 500;
    /** The row separator: a slash and the letter n, not a line break. */
    static constexpr const char kRowSeparator[] = "/n";

    /** The notice text, set before the view loads; none gives no rows. */
    std::optional<std::string> m_noticeText;
    std::vector<std::string> m_rows;
    std::shared_ptr<sdk::TableView> m_table;

    /** Splits the text into rows and reloads the table. */
    void splitRows();
    /** The footer with the "Agree" button. */
    void addFooter();
    /** "Agree": the panel goes and "NB_TongYiXieYi" is posted. */
    void closeTapped();
    /** */
    static sdk::Size textSize(const std::string& text, double fontSize, double width);

    size_t numberOfRows(sdk::TableView& table) override;
    std::shared_ptr<sdk::TableViewCell> cellForRow(sdk::TableView& table, size_t row) override;
    double heightForRow(sdk::TableView& table, size_t row) override;

protected:
    void viewDidLoad() override;
};

} // namespace sdk
