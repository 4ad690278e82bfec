// The boxed objects' file loaders, defined by the file layer.
#include "gx/files/file_utils.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/boxed_array.h"
#include "gx/base/boxed_string.h"
#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

class BoxedFileLoaders : public ::testing::Test
{
protected:
    // The tests never release the objects they load, and FileUtils is a process-wide instance, so
    // both singletons are torn down here to leave the next test a fresh start.
    void TearDown() override
    {
        FileUtils::destroyInstance();
        PoolManager::destroyInstance();
    }

    test::TempDir m_dir;
};

TEST_F(BoxedFileLoaders, StringReadsTheFileText)
{
    m_dir.write("note.txt", "from a file");
    EXPECT_STREQ("from a file", __String::createWithContentsOfFile(m_dir.at("note.txt"))->getCString());
    // A missing file must give an empty string object, not null: the result is dereferenced at
    // once.
    EXPECT_STREQ("", __String::createWithContentsOfFile(m_dir.at("absent.txt"))->getCString());
}

TEST_F(BoxedFileLoaders, ArrayReadsStringsFromAPropertyList)
{
    // The items differ in type on purpose: the integer 3 becomes the text "3", and the nested
    // array becomes an empty string that still holds its place, so the count stays 3.
    m_dir.write("list.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<plist version=\"1.0\">\n<array>\n"
                              "  <integer>3</integer>\n  <string>x</string>\n  <array><string>in</string></array>\n"
                              "</array>\n</plist>\n");
    __Array* array = __Array::createWithContentsOfFile(m_dir.at("list.plist"));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(3, array->count());
    EXPECT_STREQ("3", static_cast<__String*>(array->getObjectAtIndex(0))->getCString());
    EXPECT_STREQ("x", static_cast<__String*>(array->getObjectAtIndex(1))->getCString());
    EXPECT_STREQ("", static_cast<__String*>(array->getObjectAtIndex(2))->getCString());
    // An absent list likewise gives an array of count 0, not null.
    EXPECT_EQ(0, __Array::createWithContentsOfFile(m_dir.at("absent.plist"))->count());
}

} // namespace
} // namespace gx
