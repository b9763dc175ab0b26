// PNG rows through libpng. Every libpng call sits in one of the plain functions below, each with
// its own setjmp and nothing with a destructor in its frame, so that an error's longjmp unwinds
// no C++ object; the reader turns their failure into EInvalidGraphic.
#include "platform/graphics/png_rows.h"

#include "platform/graphics/bmp_dib.h"
#include "platform/graphics/byte_reader.h"
#include "platform/graphics/png_whole.h"

#include <png.h>
#include <zlib.h>
#include <csetjmp>
#include <cstring>

namespace pngrows {

namespace {

constexpr size_t SignatureSize = 8;

// A chunk is this head, Length bytes of data and a 4-byte CRC; big-endian.
struct ChunkHead {
    bytes::U32BE Length;
    uint8_t Type[4];
};
static_assert(sizeof(ChunkHead) == 8);
constexpr size_t ChunkFrame = sizeof(ChunkHead) + 4;

} // namespace

// The stream libpng is given: every critical chunk and, of the ancillary ones, only tRNS, the
// one that changes decoded pixels (gamma, colour profile, significant-bit and background chunks
// only describe the pixels, and no transformation here applies them). Text, compressed text,
// profiles and anything else are passed over in place, so they are never inflated, allocated
// for or even checked. A chunk whose length runs past the end is passed on with the rest, so that
// the decoder fails on it; nothing after IEND is read, nor anything after the chunk that holds
// the end of the image's last row.
struct Stream {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t At = 0;       // the next byte of Data
    size_t ChunkAt = 0;  // where the chunk being handed on begins
    size_t PassLeft = 0; // bytes of the current chunk still to hand on
    bool PassRest = false;
    bool Ended = false;   // IEND handed on whole
    bool Stopped = false; // nothing more is handed on

    // Up to n bytes of the filtered stream into out; fewer only at its end.
    size_t Read(uint8_t* out, size_t n)
    {
        if (Stopped)
            return 0;
        size_t done = 0;
        while (done < n) {
            if (PassLeft == 0 && !PassRest && !NextChunk())
                break;
            size_t take = n - done;
            if (!PassRest && take > PassLeft)
                take = PassLeft;
            if (take > Size - At)
                take = Size - At;
            if (take == 0)
                break;
            std::memcpy(out + done, Data + At, take);
            At += take;
            done += take;
            if (!PassRest)
                PassLeft -= take;
        }
        return done;
    }

    // Hands nothing more on. The chunk libpng is in the middle of would have had its CRC checked
    // once libpng was through with it: false where that CRC is wrong or the chunk is cut short.
    bool Stop()
    {
        Stopped = true;
        if (PassRest)
            return false;
        if (PassLeft == 0) // handed on to its CRC, which libpng has checked
            return true;
        // A chunk is handed on only where it lies whole within the data.
        const bytes::TReader chunk(Data + ChunkAt, Size - ChunkAt);
        const uint32_t length = chunk.Peek<ChunkHead>()->Length;
        const uint32_t crc = chunk.At(sizeof(ChunkHead) + uint64_t{length})->Peek<bytes::U32BE>()->Get();
        return crc32_z(0, Data + ChunkAt + 4, size_t{length} + 4) == crc;
    }

private:
    // Moves to the next chunk that is handed on; false at the end of the stream.
    bool NextChunk()
    {
        if (At < SignatureSize) {
            PassLeft = SignatureSize - At;
            return true;
        }
        while (!Ended && At < Size) {
            const bytes::TReader rest(Data + At, Size - At);
            const std::optional<ChunkHead> head = rest.Peek<ChunkHead>();
            if (!head || !rest.Has(uint64_t{ChunkFrame} + head->Length)) {
                ChunkAt = At;
                PassRest = true;
                return true;
            }
            const size_t chunk = ChunkFrame + size_t{head->Length};
            const uint8_t* type = head->Type;
            Ended = std::memcmp(type, "IEND", 4) == 0;
            if ((type[0] & 0x20) == 0 || std::memcmp(type, "tRNS", 4) == 0) {
                ChunkAt = At;
                PassLeft = chunk;
                return true;
            }
            At += chunk;
        }
        return false;
    }
};

struct State {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    Stream In;
    int Depth = 8;    // per sample, after the transformations
    int Channels = 4; // likewise
    bool Interlaced = false;
    bool Direct = false; // libpng gives the rows as the words Row returns
    // Qt's reader gave the transparent grey of an 8-bit (or lower) grey image's tRNS as 0, not
    // as that grey with alpha 0; the pixels of such entries stay as they were.
    bool ClearTransparent = false;
    size_t RowBytes = 0;
    // Rows libpng has brought to their final form, of the RowsInImage it makes in all (every
    // pass's rows for an interlaced image). Once the last is made the stream stops, and an error
    // libpng then raises is about data past the rows.
    uint64_t RowsMade = 0;
    uint64_t RowsInImage = 0;
    bool RowsWhole = false; // the last row made and the chunk it came from sound
};

namespace {

[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Runs last on every row libpng makes, before it goes on to check what follows the rows: a
// compressed stream may run on far past them (a small image with gigabytes of zeros behind its
// rows), and none of that is read.
void OnRowMade(png_structp png, png_row_infop, png_bytep)
{
    auto* s = static_cast<State*>(png_get_error_ptr(png));
    if (++s->RowsMade == s->RowsInImage)
        s->RowsWhole = s->In.Stop();
}

// Whether a libpng call that returned (or raised, with `raised`) gave every row it was asked for.
bool RowsGiven(const State* s, bool raised)
{
    if (s->RowsMade < s->RowsInImage)
        return !raised;
    return s->RowsWhole;
}

void OnRead(png_structp png, png_bytep out, size_t n)
{
    auto* in = static_cast<Stream*>(png_get_io_ptr(png));
    if (in->Read(out, n) != n)
        png_error(png, "truncated");
}

// Reads the header and sets the fewest transformations that give 8-bit images straight as the
// words Row returns: palette and grey expanded, tRNS made alpha, an opaque image given its alpha
// byte. 16-bit images keep their samples and are brought to 8 bits afterwards, as Qt rounded.
bool Begin(State* s)
{
    s->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, OnError, OnWarning);
    if (!s->Png)
        return false;
    s->Info = png_create_info_struct(s->Png);
    if (!s->Info)
        return false;
    if (setjmp(png_jmpbuf(s->Png)))
        return false;
    png_set_read_fn(s->Png, &s->In, OnRead);
    png_set_user_limits(s->Png, static_cast<png_uint_32>(dib::MaxSide),
                        static_cast<png_uint_32>(dib::MaxSide));
    // Only critical chunks and tRNS reach libpng, none of them large but the image data, which
    // libpng bounds by the image's size and reads in pieces.
    png_set_chunk_malloc_max(s->Png, 64 * 1024);
    png_set_chunk_cache_max(s->Png, 16);
    png_set_keep_unknown_chunks(s->Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Every chunk's CRC is checked already; the deflate stream's own checksum of the same bytes
    // would cost a tenth of a small entry's decoding.
    png_set_option(s->Png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(s->Png, s->Info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(s->Png, s->Info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    if (int64_t{w} * h > dib::MaxPixels)
        png_error(s->Png, "too large");
    const bool trns = png_get_valid(s->Png, s->Info, PNG_INFO_tRNS) != 0;
    if (type == PNG_COLOR_TYPE_PALETTE || depth < 8 || trns)
        png_set_expand(s->Png);
    if (depth == 16) {
        s->Direct = false;
    } else {
        if ((type & PNG_COLOR_MASK_COLOR) == 0) {
            png_set_gray_to_rgb(s->Png);
            s->ClearTransparent = trns;
        }
        const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || trns;
        // Bytes R, G, B, A: no swapping, which would cost a pass over every pixel.
        if (!alpha)
            png_set_filler(s->Png, 0xFF, PNG_FILLER_AFTER);
        s->Direct = true;
    }
    s->Interlaced = interlace != PNG_INTERLACE_NONE;
    if (s->Interlaced) {
        png_set_interlace_handling(s->Png);
        for (int pass = 0; pass < 7; ++pass)
            if (PNG_PASS_COLS(w, pass) != 0)
                s->RowsInImage += PNG_PASS_ROWS(h, pass);
    } else {
        s->RowsInImage = h;
    }
    png_set_read_user_transform_fn(s->Png, OnRowMade);
    png_read_update_info(s->Png, s->Info);
    s->Depth = png_get_bit_depth(s->Png, s->Info);
    s->Channels = png_get_channels(s->Png, s->Info);
    s->RowBytes = png_get_rowbytes(s->Png, s->Info);
    if (s->Direct && (s->Channels != 4 || s->Depth != 8))
        png_error(s->Png, "unexpected row format");
    return true;
}

bool ReadRow(State* s, uint8_t* row)
{
    if (setjmp(png_jmpbuf(s->Png)))
        return RowsGiven(s, true);
    png_read_row(s->Png, row, nullptr);
    return RowsGiven(s, false);
}

bool ReadImage(State* s, uint8_t** rows)
{
    if (setjmp(png_jmpbuf(s->Png)))
        return RowsGiven(s, true);
    png_read_image(s->Png, rows);
    return RowsGiven(s, false);
}

void End(State* s)
{
    if (s && s->Png)
        png_destroy_read_struct(&s->Png, s->Info ? &s->Info : nullptr, nullptr);
}

} // namespace

Rows::Rows(const uint8_t* data, size_t size, Reader reader)
{
    if (reader == Reader::Fastest && (plain_ = WholeImage::Open(data, size))) {
        width_ = plain_->Width();
        height_ = plain_->Height();
        return;
    }
    st_ = std::make_unique<State>();
    st_->In.Data = data;
    st_->In.Size = size;
    const bool ok = Begin(st_.get());
    if (!ok) {
        End(st_.get());
        dib::Fail("PNG image cannot be read");
    }
    png_uint_32 w = png_get_image_width(st_->Png, st_->Info);
    png_uint_32 h = png_get_image_height(st_->Png, st_->Info);
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    row_.resize(static_cast<size_t>(width_));
    if (st_->Interlaced) {
        // Every pass touches every row band: the image is held whole in the decoder's format,
        // at most the caps' largest 32-bit image.
        if (st_->RowBytes * static_cast<size_t>(height_) > static_cast<size_t>(dib::MaxPixels) * 4) {
            End(st_.get());
            dib::Fail("PNG image is too large");
        }
        whole_.resize(st_->RowBytes * static_cast<size_t>(height_));
        std::vector<uint8_t*> rows(static_cast<size_t>(height_));
        for (int y = 0; y < height_; ++y)
            rows[static_cast<size_t>(y)] = whole_.data() + static_cast<size_t>(y) * st_->RowBytes;
        if (!ReadImage(st_.get(), rows.data())) {
            End(st_.get());
            dib::Fail("PNG image cannot be read");
        }
        next_ = height_;
    } else if (!st_->Direct) {
        raw_.resize(st_->RowBytes);
    }
}

Rows::~Rows()
{
    End(st_.get());
}

void Rows::Convert(const uint8_t* raw, uint32_t* out) const
{
    const int c = st_->Channels;
    for (int x = 0; x < width_; ++x, raw += 2 * c) {
        uint32_t a = 255, r, g, b;
        if (c <= 2) {
            r = g = b = To8(raw);
            if (c == 2)
                a = To8(raw + 2);
        } else {
            r = To8(raw);
            g = To8(raw + 2);
            b = To8(raw + 4);
            if (c == 4)
                a = To8(raw + 6);
        }
        out[x] = Word(r, g, b, a);
    }
}

const uint32_t* Rows::Row(int y)
{
    if (y == rowAt_)
        return at_;
    if (y < 0 || y >= height_)
        dib::Fail("PNG row out of range");
    if (plain_) {
        if (y < next_)
            dib::Fail("PNG rows are read in order");
        at_ = plain_->Row(y);
        next_ = y + 1;
        rowAt_ = y;
        return at_;
    }
    if (st_->Interlaced) {
        const uint8_t* raw = whole_.data() + static_cast<size_t>(y) * st_->RowBytes;
        if (st_->Direct)
            std::memcpy(row_.data(), raw, row_.size() * sizeof(uint32_t));
        else
            Convert(raw, row_.data());
        return Finish(y);
    }
    if (y < next_)
        dib::Fail("PNG rows are read in order");
    uint8_t* into = st_->Direct ? reinterpret_cast<uint8_t*>(row_.data()) : raw_.data();
    for (; next_ <= y; ++next_)
        if (!ReadRow(st_.get(), into)) {
            rowAt_ = -1;
            dib::Fail("PNG image cannot be read");
        }
    if (!st_->Direct)
        Convert(raw_.data(), row_.data());
    return Finish(y);
}

const uint32_t* Rows::Finish(int y)
{
    if (st_->ClearTransparent)
        for (uint32_t& p : row_)
            if ((p & Word(0, 0, 0, 0xFF)) == 0)
                p = 0;
    rowAt_ = y;
    at_ = row_.data();
    return at_;
}

} // namespace pngrows
