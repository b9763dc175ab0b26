#pragma once
// Reading file images through one bounds-checked cursor. A header is a struct of the integer
// fields below, byte arrays in the file's byte order: alignment 1 and no padding on any compiler,
// so its size is the size on disk (each one asserts it) and reading it is a plain copy. The
// codecs test the range of their headers, colour tables, entries and runs here, in 64-bit offsets
// that a file's 32-bit fields cannot overflow; a read that does not fit returns nothing and
// leaves the cursor where it was.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace bytes {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

// An integer stored as sizeof(T) bytes, least significant first unless BigEndian.
template <typename T, bool BigEndian = false> struct TInt {
    static_assert(std::is_integral_v<T>);
    using Unsigned = std::make_unsigned_t<T>;
    uint8_t Bytes[sizeof(T)];

    constexpr T Get() const
    {
        Unsigned v = 0;
        if (std::is_constant_evaluated()) {
            for (size_t i = 0; i < sizeof(T); ++i)
                v = static_cast<Unsigned>((uint64_t{v} << 8) | Bytes[BigEndian ? i : sizeof(T) - 1 - i]);
        } else {
            // One load, and a swap where the host's order differs.
            std::memcpy(&v, Bytes, sizeof v);
            if constexpr (Swapped)
                v = Swap(v);
        }
        return static_cast<T>(v);
    }
    constexpr operator T() const { return Get(); }
    void Set(T value)
    {
        auto v = static_cast<Unsigned>(value);
        if constexpr (Swapped)
            v = Swap(v);
        std::memcpy(Bytes, &v, sizeof v);
    }

private:
    static constexpr bool Swapped = (std::endian::native == std::endian::big) != BigEndian;
    static Unsigned Swap(Unsigned v)
    {
        if constexpr (sizeof v == 1)
            return v;
        else if constexpr (sizeof v == 2)
            return __builtin_bswap16(v);
        else if constexpr (sizeof v == 4)
            return __builtin_bswap32(v);
        else
            return __builtin_bswap64(v);
    }
};

using U16LE = TInt<uint16_t>;
using U32LE = TInt<uint32_t>;
using I32LE = TInt<int32_t>;
using U16BE = TInt<uint16_t, true>;
using U32BE = TInt<uint32_t, true>;

static_assert(sizeof(U16LE) == 2 && sizeof(U32LE) == 4 && sizeof(I32LE) == 4 && sizeof(U16BE) == 2 &&
              sizeof(U32BE) == 4);
static_assert(alignof(U32LE) == 1 && alignof(U32BE) == 1);

// Whether count items of itemSize bytes each fit in `available` bytes, with no product formed
// that could wrap; for data measured but not held, such as the pixels of a file read in place.
constexpr bool FitsArray(uint64_t available, uint64_t count, uint64_t itemSize)
{
    return itemSize == 0 || count <= available / itemSize;
}

// What Read and Peek take: a struct made of the fields above and bytes, copied as it lies.
template <typename T>
concept FileStruct = std::is_trivially_copyable_v<T> && alignof(T) == 1;

class TReader {
public:
    constexpr TReader() = default;
    constexpr TReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit constexpr TReader(std::span<const uint8_t> bytes) : TReader(bytes.data(), bytes.size()) {}

    constexpr size_t Size() const { return size_; }
    constexpr size_t Offset() const { return at_; }
    constexpr size_t Left() const { return size_ - at_; }
    // The bytes from the cursor on.
    constexpr const uint8_t* Data() const { return data_ + at_; }
    constexpr std::span<const uint8_t> Rest() const { return {data_ + at_, size_ - at_}; }

    // Whether n more bytes follow the cursor.
    constexpr bool Has(uint64_t n) const { return n <= Left(); }
    // Whether count items of itemSize bytes each follow the cursor.
    constexpr bool HasArray(uint64_t count, uint64_t itemSize) const
    {
        return FitsArray(Left(), count, itemSize);
    }

    // Whether the bytes at the cursor begin with `expected`.
    bool StartsWith(std::span<const uint8_t> expected) const
    {
        return expected.empty() ||
               (Has(expected.size()) && std::memcmp(Data(), expected.data(), expected.size()) == 0);
    }

    template <FileStruct T> std::optional<T> Peek() const
    {
        if (!Has(sizeof(T)))
            return std::nullopt;
        T value;
        std::memcpy(&value, data_ + at_, sizeof(T));
        return value;
    }
    template <FileStruct T> std::optional<T> Read()
    {
        std::optional<T> value = Peek<T>();
        if (value)
            at_ += sizeof(T);
        return value;
    }
    bool Skip(uint64_t n)
    {
        if (!Has(n))
            return false;
        at_ += static_cast<size_t>(n);
        return true;
    }
    // The next n bytes as a reader of their own, the cursor moved past them.
    std::optional<TReader> Take(uint64_t n)
    {
        std::optional<TReader> part = Sub(0, n);
        if (part)
            at_ += part->size_;
        return part;
    }
    // A reader over n bytes from `offset` past the cursor; the cursor stays.
    constexpr std::optional<TReader> Sub(uint64_t offset, uint64_t n) const
    {
        if (offset > Left() || n > Left() - offset)
            return std::nullopt;
        return TReader(data_ + at_ + offset, static_cast<size_t>(n));
    }
    // A reader over everything from `offset` on, counted from the start of this one.
    constexpr std::optional<TReader> At(uint64_t offset) const
    {
        if (offset > size_)
            return std::nullopt;
        return TReader(data_ + offset, size_ - static_cast<size_t>(offset));
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
};

} // namespace bytes
