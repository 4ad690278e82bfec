/*
 * Checks how skeleton data resolves names, how its reference count decides when it is freed, and
 * in what order it gives up the attachments, atlas and loader it owns. The rigs are built in code,
 * so positions in the bone, slot and constraint lists are known and lookups can be compared with
 * the records themselves. The disposal tests read the pool's byte count before and after, or hang
 * a recording loader on the data that logs calls while the atlas callbacks note disposed pages.
 * The last test covers the error texts of an attachment loader by itself.
 */
#include "gx/sinew/skeleton_data.h"

#include "gx/sinew/animation.h"
#include "gx/sinew/atlas.h"
#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/event_data.h"
#include "gx/sinew/ik_constraint_data.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skin.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/transform_constraint_data.h"
#include "tests/sinew/sinew_test_support.h"
#include "tests/support/sinew_rigs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gx::test::buildRigBasic;
using gx::test::buildRigConstraints;
using gx::test::poolBytesInUse;

TEST(SinewSkeletonData, FindsRecordsByExactName)
{
    // "twin" stands at slots 0 and 2 with "solo" between them, so a search that kept the last
    // match would give 2 instead of 0.
    gx::test::RigBuilder rig;
    rig.bone("root", nullptr, 0, 0, 0);
    rig.slot("twin", "root", nullptr);
    rig.slot("solo", "root", nullptr);
    rig.slot("twin", "root", nullptr);
    snSkeletonData* data = rig.build();
    EXPECT_EQ(snSkeletonData_findSlotIndex(data, "twin"), 0) << "a name listed twice gives the first position";
    EXPECT_EQ(snSkeletonData_findSlotIndex(data, "solo"), 1);
    EXPECT_EQ(snSkeletonData_findSlotIndex(data, "absent"), -1);
    // Lookup is case-sensitive: "Solo" does not match the slot "solo".
    EXPECT_EQ(snSkeletonData_findSlotIndex(data, "Solo"), -1);
    EXPECT_EQ(snSkeletonData_findSlot(data, "twin"), data->slots[0]);
    snSkeletonData_dispose(data);

    data = buildRigConstraints();
    EXPECT_EQ(snSkeletonData_findBone(data, "knee"), data->bones[2]);
    EXPECT_EQ(snSkeletonData_findBoneIndex(data, "knee"), 2);
    EXPECT_EQ(snSkeletonData_findSkin(data, "default"), data->defaultSkin);
    EXPECT_EQ(snSkeletonData_findIkConstraint(data, "leg"), data->ikConstraints[1]);
    EXPECT_EQ(snSkeletonData_findTransformConstraint(data, "local"), data->transformConstraints[2]);
    EXPECT_EQ(snSkeletonData_findPathConstraint(data, "tail"), data->pathConstraints[0]);
    snSkeletonData_dispose(data);

    // A null name finds nothing in any list, and never crashes.
    data = buildRigBasic();
    EXPECT_EQ(snSkeletonData_findEvent(data, "cheer"), data->events[1]);
    EXPECT_EQ(snSkeletonData_findAnimation(data, "idle"), data->animations[1]);
    EXPECT_EQ(snSkeletonData_findBone(data, nullptr), nullptr);
    EXPECT_EQ(snSkeletonData_findSlot(data, nullptr), nullptr);
    EXPECT_EQ(snSkeletonData_findSkin(data, nullptr), nullptr);
    EXPECT_EQ(snSkeletonData_findEvent(data, nullptr), nullptr);
    EXPECT_EQ(snSkeletonData_findAnimation(data, nullptr), nullptr);
    EXPECT_EQ(snSkeletonData_findIkConstraint(data, nullptr), nullptr);
    EXPECT_EQ(snSkeletonData_findTransformConstraint(data, nullptr), nullptr);
    EXPECT_EQ(snSkeletonData_findPathConstraint(data, nullptr), nullptr);
    EXPECT_EQ(snSkeletonData_findBoneIndex(data, nullptr), -1);
    EXPECT_EQ(snSkeletonData_findSlotIndex(data, nullptr), -1);
    // The skeleton's bones point at the bone data, so the skeleton is disposed before the data
    // below.
    snSkeleton* skeleton = snSkeleton_create(data);
    EXPECT_EQ(snSkeleton_findBone(skeleton, nullptr), nullptr);
    EXPECT_EQ(snSkeleton_findSlot(skeleton, nullptr), nullptr);
    EXPECT_EQ(snSkeleton_findBone(skeleton, "lower"), skeleton->bones[2]);
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
}

TEST(SinewSkeletonData, TheLastHolderFreesEverything)
{
    // Taken before the rig is built, so the comparison at the end covers the data as well as the
    // skeleton.
    const size_t before = poolBytesInUse();
    snSkeletonData* data = buildRigConstraints();
    snSkeletonData_retain(data);
    EXPECT_EQ(data->referenceCount, 2);
    snSkeletonData_dispose(data);
    ASSERT_EQ(data->referenceCount, 1) << "a dispose at count 2 frees nothing";
    EXPECT_STREQ(data->bones[1]->name, "hip");

    // A skeleton that kept a reference after its own disposal would leave the count above zero
    // below, and the pool figure would stay high.
    snSkeleton* skeleton = snSkeleton_create(data);
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
    // With the pool this counts every block; the system-allocator build leaves it to the leak sanitizer.
    EXPECT_EQ(poolBytesInUse(), before);
}

/** A loader kind that records its calls and checks the atlas is still whole when attachments go. */
struct RecordingLoader {
    // Must stay the first member: the callbacks get a pointer to it and cast that to the whole
    // RecordingLoader.
    snAttachmentLoader super;
    // Both pointers borrow objects on the test's stack, which have to outlive the loader.
    std::vector<std::string>* log;
    const std::vector<std::string>* disposedPages;
};

// Runs once for each attachment given up. An empty disposedPages at that moment proves the atlas
// page is still there.
void recordDisposeAttachment(snAttachmentLoader* loader, snAttachment* attachment)
{
    auto* self = reinterpret_cast<RecordingLoader*>(loader);
    self->log->push_back(std::string("attachment ") + attachment->name);
    EXPECT_TRUE(self->disposedPages->empty()) << attachment->name << " went after the atlas";
}

void recordDispose(snAttachmentLoader* loader)
{
    auto* self = reinterpret_cast<RecordingLoader*>(loader);
    self->log->push_back("loader");
    _snAttachmentLoader_deinit(loader);
}

// Makes no attachment and sets no error, whatever the kind; the attachments in these tests come
// from the rig or are not needed.
snAttachment* createNothing(snAttachmentLoader*, snSkin*, snAttachmentType, const char*, const char*)
{
    return nullptr;
}

TEST(SinewSkeletonData, DisposesAttachmentsThenTheAtlasThenTheLoader)
{
    gx::test::RecordingAtlasCallbacks callbacks;
    std::vector<std::string> log;

    snSkeletonData* data = buildRigBasic();
    // Four elements are the three characters and the terminating zero.
    data->version = gx::test::copyToHooks<char>("3.6", 4);
    const std::string atlasText = "page.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    data->ownedAtlas = snAtlas_create(atlasText.c_str(), static_cast<int>(atlasText.size()), "", nullptr);
    ASSERT_NE(data->ownedAtlas, nullptr);
    // Zeroed memory with no constructor run is enough because the members are plain. A std::string
    // or std::vector held by value would not be constructed here.
    auto* loader = static_cast<RecordingLoader*>(_snCalloc(1, sizeof(RecordingLoader), __FILE__, __LINE__));
    _snAttachmentLoader_init(&loader->super, recordDispose, createNothing, nullptr, recordDisposeAttachment);
    loader->log = &log;
    loader->disposedPages = &callbacks.disposedPages;
    data->ownedAttachmentLoader = &loader->super;
    // As a configure step does: the loader records itself on the attachments it will be told about.
    for (const snSkinEntry* entry = data->defaultSkin->entries; entry != nullptr; entry = entry->next)
        entry->attachment->attachmentLoader = &loader->super;

    snSkeletonData_dispose(data);
    // The atlas does not appear in this log. Its disposal shows in disposedPages, which
    // recordDisposeAttachment saw empty while the attachments went.
    const std::vector<std::string> expected = {"attachment hand", "attachment arm", "attachment body", "loader"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(callbacks.disposedPages, std::vector<std::string>{"page.png"});
}

TEST(SinewAttachmentLoader, ClearsItsErrorBeforeEachCreate)
{
    auto* loader = static_cast<snAttachmentLoader*>(_snCalloc(1, sizeof(snAttachmentLoader), __FILE__, __LINE__));
    _snAttachmentLoader_init(loader, _snAttachmentLoader_deinit, createNothing, nullptr, nullptr);
    _snAttachmentLoader_setUnknownTypeError(loader, static_cast<snAttachmentType>(7));
    EXPECT_STREQ(loader->error1, "Unknown attachment type: ");
    EXPECT_STREQ(loader->error2, "7");
    // Clearing the old error lets a caller tell "nothing made" from a failure: here the result is
    // null and both error texts are null too.
    EXPECT_EQ(snAttachmentLoader_createAttachment(loader, nullptr, SN_ATTACHMENT_REGION, "a", "a"), nullptr);
    EXPECT_EQ(loader->error1, nullptr);
    EXPECT_EQ(loader->error2, nullptr);
    snAttachmentLoader_dispose(loader);
}

} // namespace
