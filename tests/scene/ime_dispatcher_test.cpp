/*
 * Exercises the shared IMEDispatcher: who is on its delegate list, which delegate holds the
 * keyboard, and where typed text goes. Delegates join the list when constructed and leave it when
 * destroyed, so the scope of a local variable decides who is registered. Each recording delegate
 * writes its callbacks under its own name into a journal shared by the test's delegates, which
 * lets one comparison check both the receivers and their order. The dispatcher outlives the single
 * tests, so each test lets its delegates go before it ends. A journal must be declared before the
 * delegates that refer to it.
 */
#include "gx/scene/ime_dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace {

// A text field that records what reaches it into a shared journal.
class RecordingDelegate : public IMEDelegate
{
public:
    // The journal is held by reference and has to outlive the delegate; the name is the prefix of
    // each entry.
    RecordingDelegate(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal)
    {
    }

    // These two flags are the delegate's answers when the dispatcher asks whether the keyboard may
    // change hands; a test flips them to play a refusal.
    bool allowAttach = true;
    bool allowDetach = true;
    std::string content;
    // The hooks run inside the callback, after the entry is recorded, so a test can change or
    // inspect state in the middle of a dispatch. They may stay unset, since calling an empty
    // std::function would throw.
    std::function<void()> onWillShow;
    std::function<void()> onDetached;

protected:
    bool canAttachWithIME() override { return allowAttach; }
    void didAttachWithIME() override { record("attached"); }
    bool canDetachWithIME() override { return allowDetach; }
    void didDetachWithIME() override
    {
        record("detached");
        if (onDetached)
            onDetached();
    }
    void insertText(const char* text, size_t length) override
    {
        // Only length bytes count, as the text may run on beyond them.
        content.append(text, length);
        record("insert " + std::string(text, length));
    }
    void deleteBackward() override
    {
        // pop_back on an empty string is undefined, hence the check; the call is recorded even
        // when nothing is removed. One byte goes at a time, which suits the ASCII text used here.
        if (!content.empty())
            content.pop_back();
        record("delete");
    }
    const std::string& getContentText() override { return content; }
    void keyboardWillShow(const IMEKeyboardNotificationInfo& info) override
    {
        // The cast drops the fraction, so a height of 300.0 is journalled as "300".
        record("willShow " + std::to_string(static_cast<int>(info.end.size.height)));
        if (onWillShow)
            onWillShow();
    }
    void keyboardDidShow(const IMEKeyboardNotificationInfo&) override { record("didShow"); }
    void keyboardWillHide(const IMEKeyboardNotificationInfo&) override { record("willHide"); }
    void keyboardDidHide(const IMEKeyboardNotificationInfo&) override { record("didHide"); }

private:
    void record(const std::string& what) { m_journal.push_back(m_name + " " + what); }

    std::string m_name;
    std::vector<std::string>& m_journal;
};

using Journal = std::vector<std::string>;

TEST(IMEDispatcher, DelegatesJoinWhenMadeAndLeaveWhenDestroyed)
{
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    EXPECT_EQ(dispatcher, IMEDispatcher::sharedDispatcher());
    // Sizes are compared with this starting count, so delegates registered elsewhere do not
    // disturb the test.
    const size_t before = dispatcher->getDelegates().size();
    Journal journal;
    {
        RecordingDelegate a("a", journal);
        RecordingDelegate b("b", journal);
        ASSERT_EQ(dispatcher->getDelegates().size(), before + 2);
        // Newest first.
        EXPECT_EQ(dispatcher->getDelegates()[0], &b);
        EXPECT_EQ(dispatcher->getDelegates()[1], &a);
        // Adding a registered delegate again neither duplicates it nor moves it to the front.
        dispatcher->addDelegate(&a);
        EXPECT_EQ(dispatcher->getDelegates().size(), before + 2);
        EXPECT_EQ(dispatcher->getDelegates()[1], &a);
    }
    EXPECT_EQ(dispatcher->getDelegates().size(), before);
}

TEST(IMEDispatcher, KeyboardNotificationsReachEveryDelegateNewestFirst)
{
    Journal journal;
    RecordingDelegate c("c", journal);
    // Held by pointer so that it can be destroyed in the middle of a dispatch, further down.
    auto b = std::make_unique<RecordingDelegate>("b", journal);
    RecordingDelegate a("a", journal);
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    const IMEKeyboardNotificationInfo info{Rect(0, -300, 640, 300), Rect(0, 0, 640, 300), 0.25f};

    dispatcher->dispatchKeyboardWillShow(info);
    dispatcher->dispatchKeyboardDidShow(info);
    dispatcher->dispatchKeyboardWillHide(info);
    dispatcher->dispatchKeyboardDidHide(info);
    EXPECT_EQ(journal, (Journal{"a willShow 300", "b willShow 300", "c willShow 300", "a didShow", "b didShow",
                                "c didShow", "a willHide", "b willHide", "c willHide", "a didHide", "b didHide",
                                "c didHide"}));

    // A delegate destroyed by an earlier one's callback is not reached.
    journal.clear();
    // Destroying b takes it off the list while the dispatcher is still walking it; the walk must
    // skip b and still reach c.
    a.onWillShow = [&b] { b.reset(); };
    dispatcher->dispatchKeyboardWillShow(info);
    EXPECT_EQ(journal, (Journal{"a willShow 300", "c willShow 300"}));
}

TEST(IMEDispatcher, OneDelegateHoldsTheKeyboardWhenBothSidesAgree)
{
    const struct
    {
        const char* what;
        bool firstLetsGo;
        bool secondAccepts;
        bool secondGetsIt;
        // The expected journal fixes the order of a switch: the old holder is detached before the
        // newcomer is attached, and a refused switch leaves no entry from either side.
        Journal journal;
    } cases[] = {
        {"both agree", true, true, true, {"first attached", "first detached", "second attached"}},
        {"holder keeps it", false, true, false, {"first attached"}},
        {"newcomer refuses", true, false, false, {"first attached"}},
    };
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    for (const auto& c : cases) {
        Journal journal;
        // Fresh delegates in every round: destroying the last round's pair frees the keyboard, so
        // the first attach below meets no holder.
        RecordingDelegate first("first", journal);
        RecordingDelegate second("second", journal);
        first.content = "one";
        second.content = "two";
        ASSERT_TRUE(first.attachWithIME()) << c.what;
        // The holder hears of the switch while it still holds the keyboard.
        std::string heldWhileLeaving;
        first.onDetached = [&] { heldWhileLeaving = dispatcher->getContentText(); };
        first.allowDetach = c.firstLetsGo;
        second.allowAttach = c.secondAccepts;
        EXPECT_EQ(second.attachWithIME(), c.secondGetsIt) << c.what;
        EXPECT_EQ(journal, c.journal) << c.what;
        EXPECT_EQ(dispatcher->getContentText(), c.secondGetsIt ? "two" : "one") << c.what;
        EXPECT_EQ(heldWhileLeaving, c.secondGetsIt ? "one" : "") << c.what;
        // The hook refers to heldWhileLeaving, which is destroyed before first is, so it is
        // dropped while that string still exists.
        first.onDetached = nullptr;
        // Only the holder can let go.
        EXPECT_FALSE((c.secondGetsIt ? first : second).detachWithIME()) << c.what;
        first.allowDetach = true;
    }
    EXPECT_FALSE(dispatcher->isAnyDelegateAttachedWithIME());

    Journal journal;
    RecordingDelegate shy("shy", journal);
    shy.allowAttach = false;
    EXPECT_FALSE(shy.attachWithIME());
    EXPECT_FALSE(dispatcher->attachDelegateWithIME(nullptr));
    EXPECT_TRUE(journal.empty());
}

TEST(IMEDispatcher, TextGoesToTheAttachedDelegateOnly)
{
    Journal journal;
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    {
        RecordingDelegate idle("idle", journal);
        idle.content = "abc";
        // Nothing is attached: everything is ignored.
        dispatcher->dispatchInsertText("x", 1);
        dispatcher->dispatchDeleteBackward();
        EXPECT_EQ(dispatcher->getContentText(), "");
        EXPECT_TRUE(journal.empty());

        RecordingDelegate field("field", journal);
        field.content = "abc";
        ASSERT_TRUE(field.attachWithIME());
        // Drops the "field attached" entry, leaving just the edits to compare.
        journal.clear();
        dispatcher->dispatchDeleteBackward();
        // From "abc" the delete leaves "ab", and two of the three bytes are inserted to give
        // "abxy". The null text and the zero length that follow reach no delegate.
        dispatcher->dispatchInsertText("xyz", 2);
        dispatcher->dispatchInsertText(nullptr, 3);
        dispatcher->dispatchInsertText("q", 0);
        EXPECT_EQ(journal, (Journal{"field delete", "field insert xy"}));
        EXPECT_EQ(dispatcher->getContentText(), "abxy");
        EXPECT_EQ(idle.content, "abc");
    }
    // The holder's destruction lets go of the keyboard.
    EXPECT_FALSE(dispatcher->isAnyDelegateAttachedWithIME());
    EXPECT_EQ(dispatcher->getContentText(), "");
}

} // namespace
} // namespace gx
