#include "tests/support/sinew/scrambler.h"

#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/binary_hook.h"
#include "gx/sinew/internal/scramble.h"
#include "gx/sinew/skeleton_binary.h"
#include "gx/sinew/skeleton_data.h"
#include "tests/support/sinew/bare_attachment_loader.h"

#include <cstring>

namespace gx::test {

namespace {

/** Copies the input while the reader reads it, writing each value and text in the other form. */
class ConvertingHook : public Hack
{
public:
    SkeletonBytes out;

    void begin(const char* path, snBinaryInput* input) override
    {
        Hack::begin(path, input);
        out.clear();
        m_decoding = false;
    }
    void readHeader(const snSkeletonData* data, snBinaryInput* input) override
    {
        deriveKey(data);
        copyPending(input);
        if (input->remaining() > 0 && input->cursor[0] == sinew::scramble::kMarker) {
            m_decoding = true;
            ++input->cursor;
            m_copyPosition = input->cursor; // the plain copy has no marker
        } else {
            out.push_back(sinew::scramble::kMarker);
        }
    }
    void end(snBinaryInput* input) override
    {
        out.insert(out.end(), m_copyPosition, input->end);
        Hack::end(input);
    }
    int readInt(snBinaryInput* input) override
    {
        copyPending(input);
        const uint32_t stored = input->readBigEndian32();
        if (m_key == 0)
            return static_cast<int>(stored);
        const uint32_t converted = stored ^ nextMask();
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<unsigned char>(converted >> shift));
        m_copyPosition = input->cursor;
        return static_cast<int>(m_decoding ? converted : stored);
    }
    char* readString(snBinaryInput* input) override
    {
        copyPending(input);
        if (m_key == 0)
            return input->readPlainString();
        char* text = m_decoding ? Hack::readString(input) : input->readPlainString();
        if (m_decoding)
            writePlain(text);
        else
            writeScrambled(text);
        m_copyPosition = input->cursor;
        return text;
    }

private:
    void copyPending(snBinaryInput* input)
    {
        out.insert(out.end(), m_copyPosition, input->cursor);
        m_copyPosition = input->cursor;
    }
    void writePlain(const char* text)
    {
        uint32_t n = text != nullptr ? static_cast<uint32_t>(std::strlen(text)) + 1 : 0;
        while (n >= 0x80) {
            out.push_back(static_cast<unsigned char>((n & 0x7F) | 0x80));
            n >>= 7;
        }
        out.push_back(static_cast<unsigned char>(n));
        if (text != nullptr)
            out.insert(out.end(), text, text + std::strlen(text));
    }
    void writeScrambled(const char* text)
    {
        const size_t length = text != nullptr ? std::strlen(text) : 0;
        out.push_back(sinew::scramble::leadByte(length, m_key));
        if (text == nullptr) {
            out.push_back(0);
            return;
        }
        if (length == 0)
            out.push_back(255);
        out.insert(out.end(), text, text + length);
        out.push_back(0);
    }

    bool m_decoding = false;
};

} // namespace

SkeletonBytes convertSkeletonBinary(const SkeletonBytes& input, std::string* error)
{
    snAttachmentLoader* loader = createBareAttachmentLoader();
    snSkeletonBinary* reader = snSkeletonBinary_create(loader);
    ConvertingHook hook;
    snSkeletonData* data = snSkeletonBinary_readSkeletonDataWithHook(reader, input.data(),
                                                                     static_cast<int>(input.size()), &hook);
    SkeletonBytes result;
    if (data != nullptr)
        result = hook.out;
    else if (error != nullptr)
        *error = reader->error != nullptr ? reader->error : "unreadable";
    snSkeletonData_dispose(data);
    snSkeletonBinary_dispose(reader);
    snAttachmentLoader_dispose(loader);
    return result;
}

} // namespace gx::test
