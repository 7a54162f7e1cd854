// SHA-256 for the content digest of large documents. Qt's own hash takes its input a byte at a
// time, which for the page model of a thousand pages costs about as much as writing the PDF;
// this one takes whole blocks, with the processor's SHA instructions where it has them.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kolva::report {

class Sha256
{
public:
    Sha256();

    // Small pieces (a field of a record) are copied into the pending block inline.
    void addData(const void *data, size_t size)
    {
        if (m_used + size < sizeof m_block) {
            std::memcpy(m_block + m_used, data, size);
            m_used += size;
            return;
        }
        addLarge(static_cast<const unsigned char *>(data), size);
    }
    void addData(const QByteArray &data) { addData(data.constData(), size_t(data.size())); }

    // The 32-byte digest; the hash is spent afterwards.
    QByteArray result();

    // For the tests: the blocks go through the portable code even on a processor that has the
    // SHA instructions. True when the instructions would otherwise have been used.
    static bool setPortableOnly(bool portable);

private:
    void addLarge(const unsigned char *data, size_t size);
    void compress(const unsigned char *blocks, size_t count);

    uint32_t m_state[8];
    uint64_t m_length = 0; // bytes already compressed
    unsigned char m_block[64];
    size_t m_used = 0;
};

} // namespace kolva::report
