/*
 * Checks how a skin finds attachments and which slots change when a skeleton switches skins. The
 * first test fills a skin by hand, queries it, then looks at its bucket table and entry list
 * directly. The second builds a fresh rig for each case, makes "default" current, optionally
 * disturbs one slot, switches to "alt" and compares a one-line text of what the slots show. Both
 * compare attachments by pointer, since different attachments here share names.
 */
#include "gx/sinew/skin.h"

#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/slot.h"
#include "tests/support/sinew_rigs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using gx::test::buildRigBasic;
using gx::test::createAttachmentOfType;

snAttachment* newAttachment(const char* name)
{
    return createAttachmentOfType(name, SN_ATTACHMENT_REGION);
}

TEST(SinewSkin, LooksAttachmentsUpBySlotIndexAndName)
{
    snSkin* skin = snSkin_create("skin");
    snAttachment* minusOne = newAttachment("a");
    snAttachment* five = newAttachment("a");
    snAttachment* hundredFive = newAttachment("a");
    snAttachment* first = newAttachment("twice");
    snAttachment* second = newAttachment("twice");
    // The bucket is the unsigned slot index modulo 100, so 5 and 105 meet in bucket 5 and lookup
    // must still compare the slot index.
    snSkin_addAttachment(skin, -1, "a", minusOne);
    snSkin_addAttachment(skin, 5, "a", five);
    snSkin_addAttachment(skin, 105, "a", hundredFive);
    snSkin_addAttachment(skin, 7, "twice", first);
    // Adding the same slot and name again does not replace the first entry, it only hides it from
    // lookup.
    snSkin_addAttachment(skin, 7, "twice", second);

    // Slot index -1 is 4294967295 as an unsigned number: bucket 95.
    ASSERT_NE(skin->buckets[95], nullptr);
    EXPECT_EQ(skin->buckets[95]->entry->attachment, minusOne);

    struct Case {
        int slotIndex;
        const char* name;
        snAttachment* expected;
    };
    const Case cases[] = {
        {-1, "a", minusOne},
        {95, "a", nullptr}, // same bucket, other slot
        {5, "a", five},
        {105, "a", hundredFive}, // shares bucket 5 with slot 5
        {7, "twice", second},    // the later of two pairs wins
        {5, "A", nullptr},       // names compare byte for byte
        {5, "a ", nullptr},
        {6, "a", nullptr},
        {5, nullptr, nullptr},
    };
    // A null name is printed as "(null)" because streaming a null char pointer is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(snSkin_getAttachment(skin, c.slotIndex, c.name), c.expected)
            << "slot " << c.slotIndex << ", name " << (c.name != nullptr ? c.name : "(null)");

    // Both duplicate entries stay on the entry list and are disposed with the skin.
    int entries = 0;
    for (const snSkinEntry* entry = skin->entries; entry != nullptr; entry = entry->next)
        ++entries;
    EXPECT_EQ(entries, 5);
    snSkin_dispose(skin);
}

/** The names of the attachments the skeleton's slots show, "-" for none, joined by spaces. */
std::string shown(const snSkeleton* skeleton)
{
    std::string text;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        const snAttachment* attachment = skeleton->slots[i]->attachment;
        if (!text.empty())
            text += ' ';
        text += attachment == nullptr ? "-" : attachment->name;
        // The mark needs the very same object to be in skins[1] under this slot and name. A name
        // alone would not tell the two skins' "arm" attachments apart.
        if (attachment != nullptr && skeleton->data->skins[1] != nullptr &&
            snSkin_getAttachment(skeleton->data->skins[1], i, attachment->name) == attachment)
            text += "(alt)";
    }
    return text;
}

TEST(SinewSkin, AttachAllMovesOnlySlotsShowingTheOldSkin)
{
    struct Case {
        const char* what;
        std::function<void(snSkeleton*)> before; // runs with the default skin current
        const char* expected;                    // after switching to "alt"
    };
    const Case cases[] = {
        {"every slot showing a default attachment that alt also has moves", [](snSkeleton*) {},
         "body arm(alt) hand(alt)"},
        {"a slot showing another attachment than its entry in the old skin stays",
         [](snSkeleton* skeleton) {
             // Slot 2 now shows the default skin's "arm", which is registered for slot 1. It is
             // not slot 2's own entry, so the switch leaves it and no "(alt)" appears.
             snSlot_setAttachment(skeleton->slots[2], snSkin_getAttachment(skeleton->data->skins[0], 1, "arm"));
         },
         "body arm(alt) arm"},
        {"an empty slot stays empty", [](snSkeleton* skeleton) { snSlot_setAttachment(skeleton->slots[1], nullptr); },
         "body - hand(alt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        snSkeletonData* data = buildRigBasic();
        snSkeleton* skeleton = snSkeleton_create(data);
        // This makes "default" the old skin that the later switch compares the slots against.
        ASSERT_EQ(snSkeleton_setSkinByName(skeleton, "default"), 1);
        c.before(skeleton);
        ASSERT_EQ(snSkeleton_setSkinByName(skeleton, "alt"), 1);
        EXPECT_EQ(shown(skeleton), c.expected);
        EXPECT_EQ(skeleton->skin, data->skins[1]);
        // The skeleton points at its data, so it is disposed first.
        snSkeleton_dispose(skeleton);
        snSkeletonData_dispose(data);
    }
}

} // namespace
