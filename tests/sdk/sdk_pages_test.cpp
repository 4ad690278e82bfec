// The notice list and the agreement pages: rows made from a notice text, the "Agree" notice, page addresses by type,
// script messages and failed navigation.
#include "sdk/core/endpoint_list.h"
#include "sdk/platform/notification_center.h"
#include "sdk/platform/web_view.h"
#include "sdk/web/agreement_page.h"
#include "sdk/web/notice_list_page.h"
#include "tests/sdk/login_test_support.h"

namespace gx::test {
namespace {

using sdk::SdkValue;

std::shared_ptr<sdk::NoticeListPage> noticeList(const std::optional<std::string>& text)
{
    auto list = std::make_shared<sdk::NoticeListPage>();
    list->m_noticeText = text;
    list->view();
    return list;
}

std::string rowText(const sdk::NoticeListPage& list, size_t row)
{
    const auto cell = list.m_table->cellForRow(row);
    return cell ? dynamic_cast<sdk::Label&>(*cell->subviews().at(0)).text : std::string("no row");
}

TEST_F(SdkTest, NoticeTextIsSplitIntoRows)
{
    struct Row
    {
        std::optional<std::string> text;
        std::vector<std::string> rows;
    };
    const std::vector<Row> rows = {
        {std::string("Title/nFirst line/nSecond line"), {"  Title", "  First line", "  Second line"}},
        {std::string("One\nline"), {"  One\nline"}},
        {std::string("/n/nA/n"), {"  ", "  ", "  A", "  "}},
        {std::nullopt, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.value_or("none"));
        const auto list = noticeList(row.text);
        std::vector<std::string> texts;
        for (size_t i = 0; i < list->m_table->numberOfRows(); ++i)
            texts.push_back(rowText(*list, i));
        EXPECT_EQ(texts, row.rows);
        EXPECT_NE(findButton(*list->view(), "Agree"), nullptr);
    }
    const auto list = noticeList(std::string("T/nA/nB"));
    const auto alignment = [&list](size_t row) {
        return dynamic_cast<sdk::Label&>(*list->m_table->cellForRow(row)->subviews().at(0)).textAlignment;
    };
    EXPECT_EQ(alignment(0), sdk::TextAlignment::Center);
    EXPECT_EQ(alignment(1), sdk::TextAlignment::Left);
    EXPECT_EQ(alignment(2), sdk::TextAlignment::Left);
    // A long row is taller by its wrapped lines.
    const auto wrapped = noticeList(std::string("short/n") + std::string(200, 'x'));
    EXPECT_GT(wrapped->m_table->heightOfRow(1), wrapped->m_table->heightOfRow(0));
    EXPECT_DOUBLE_EQ(wrapped->m_table->heightOfRow(0), sdk::measureText("short", 12, 280).height + 20.0);
}

TEST_F(SdkTest, HugeNoticeIsCapped)
{
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "piece/n";
    const auto list = noticeList(text);
    EXPECT_EQ(list->m_rows.size(), sdk::NoticeListPage::kMaxRows);
    EXPECT_EQ(list->m_table->numberOfRows(), sdk::NoticeListPage::kMaxRows);
}

TEST_F(SdkTest, NoticePanelFitsTheScreen)
{
    struct Row
    {
        double width;
        double height;
        double side;
    };
    for (const Row& row : std::vector<Row>{{375, 812, 355}, {1180, 820, 450}}) {
        SdkStandInControl::setScreenSize(row.width, row.height);
        const auto list = noticeList(std::string("a"));
        const sdk::Rect table = list->m_table->frame();
        EXPECT_DOUBLE_EQ(table.width, row.side);
        EXPECT_DOUBLE_EQ(table.height, row.side - 30.0);
        EXPECT_DOUBLE_EQ(table.x, (row.width - row.side) / 2.0);
        sdk::Button* agree = findButton(*list->view(), "Agree");
        ASSERT_NE(agree, nullptr);
        EXPECT_DOUBLE_EQ(agree->superview()->frame().y, table.maxY());
        EXPECT_DOUBLE_EQ(agree->frame().x, row.side / 2.0 - 40.0);
    }
}

TEST_F(SdkTest, AgreeRemovesTheNoticeAndPostsOnce)
{
    auto parent = std::make_shared<sdk::ViewController>();
    const auto list = noticeList(std::string("T/nA"));
    parent->addChildViewController(list);
    parent->view()->addSubview(list->view());
    int posted = 0;
    const sdk::NotificationCenter::Token token =
        sdk::NotificationCenter::addObserver("NB_TongYiXieYi", [&posted](const sdk::Notification&) { ++posted; });
    ASSERT_TRUE(SdkStandInControl::tap(*findButton(*list->view(), "Agree")));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(list->view()->superview(), nullptr);
    EXPECT_EQ(list->m_table->superview(), nullptr);
    EXPECT_EQ(list->parentViewController(), parent.get());
}

class AgreementPageTest : public LoginTest
{
protected:
    std::shared_ptr<sdk::AgreementPage> openPage(const std::string& type)
    {
        auto page = std::make_shared<sdk::AgreementPage>();
        page->m_type = type;
        m_parent->addChildViewController(page);
        m_parent->view()->addSubview(page->view());
        return page;
    }

    bool isOpen(sdk::AgreementPage& page) const
    {
        return page.parentViewController() == m_parent.get() && page.view()->superview() == m_parent->view().get();
    }

    std::shared_ptr<sdk::ViewController> m_parent = std::make_shared<sdk::ViewController>();
};

TEST_F(AgreementPageTest, TypesLoadTheirAddresses)
{
    SdkValue list = SdkValue::dictionary();
    list.set("hn_29", SdkValue::text(m_server.url("/terms")));
    list.set("hn_30", SdkValue::text(m_server.url("/privacy")));
    list.set("hn_31", SdkValue::text(m_server.url("/rules")));
    sdk::EndpointList::install(list);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"1", m_server.url("/terms")}, {"2", m_server.url("/privacy")}, {"3", m_server.url("/rules")},
        {"4", ""},                     {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        const auto page = openPage(row.first);
        ASSERT_NE(page->m_webView, nullptr);
        EXPECT_EQ(page->m_webView->loadedRequests(), std::vector<std::string>{row.second});
        EXPECT_DOUBLE_EQ(page->m_webView->configuration().minimumFontSize, 20.0);
        EXPECT_DOUBLE_EQ(page->m_webView->frame().width, 375.0);
        EXPECT_FALSE(page->m_webView->opaque);
    }
    // A plain http address is not loaded.
    list.set("hn_30", SdkValue::text("http://127.0.0.1/privacy"));
    sdk::EndpointList::install(list);
    EXPECT_EQ(openPage("2")->m_webView->currentURL(), "");
}

TEST_F(AgreementPageTest, OnlyTheLoadedPagesMainFrameMayCloseIt)
{
    SdkValue list = SdkValue::dictionary();
    list.set("hn_30", SdkValue::text(m_server.url("/privacy")));
    sdk::EndpointList::install(list);
    struct Row
    {
        const char* name;
        bool mainFrame;
        std::string frameURL;
        bool closes;
    };
    const std::vector<Row> rows = {
        {"sendUrl", true, m_server.url("/privacy"), false},
        {"close", false, m_server.url("/privacy"), false},
        {"close", true, "https://elsewhere.example/privacy", false},
        {"close", true, m_server.url("/privacy#after"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.frameURL);
        const auto page = openPage("2");
        sdk::ScriptMessage message;
        message.name = row.name;
        message.isMainFrame = row.mainFrame;
        message.frameURL = row.frameURL;
        EXPECT_TRUE(SdkStandInControl::deliverScriptMessage(*page->m_webView, message));
        EXPECT_EQ(isOpen(*page), !row.closes);
    }
    const auto page = openPage("2");
    sdk::ScriptMessage unknown;
    unknown.name = "pay";
    EXPECT_FALSE(SdkStandInControl::deliverScriptMessage(*page->m_webView, unknown));
}

TEST_F(AgreementPageTest, FailedNavigationAddsTheCloseButton)
{
    bundleFile("Image.bundle/hn_fh.png", "png");
    const auto page = openPage("1");
    SdkStandInControl::finishNavigation(*page->m_webView);
    EXPECT_EQ(findAction(*page->view(), "blackButton"), nullptr);
    SdkStandInControl::failNavigation(*page->m_webView, "offline");
    sdk::Button* close = findAction(*page->view(), "blackButton");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->image(), "hn_fh");
    EXPECT_EQ(close->backgroundColor, sdk::Color::blueColor());
    EXPECT_EQ(page->view()->subviews().back().get(), close);
    EXPECT_TRUE(SdkStandInControl::runJavaScriptAlert(*page->m_webView, "hello"));
    ASSERT_TRUE(SdkStandInControl::tap(*close));
    EXPECT_FALSE(isOpen(*page));
}

} // namespace
} // namespace gx::test
