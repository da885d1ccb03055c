#include "plib/ungif/pgifimagesource.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <gif_lib.h>

#include "plib/perror.h"

namespace
{
struct MemoryInput
{
    const uint8_t* data;
    size_t left;
};

int readMemory(GifFileType* gif, GifByteType* out, int n)
{
    MemoryInput* in = static_cast<MemoryInput*>(gif->UserData);
    size_t k = std::min(in->left, static_cast<size_t>(n));
    if (k) {
        memcpy(out, in->data, k);
        in->data += k;
        in->left -= k;
    }
    return static_cast<int>(k);
}

int readFile(GifFileType* gif, GifByteType* out, int n)
{
    return static_cast<int>(fread(out, 1, static_cast<size_t>(n), static_cast<FILE*>(gif->UserData)));
}

// Source named in the assertion texts of the GIF reader.
constexpr char assertSource[] = "plib/ungif/ppgif";

void expect(bool condition, int line)
{
    if (!condition)
        throw PAssert("", assertSource, line);
}

[[noreturn]] void formatError()
{
    throw PInternalError("GIF format error");
}

void check(int result)
{
    if (result == GIF_ERROR)
        formatError();
}

struct GifCloser
{
    void operator()(GifFileType* gif) const
    {
        int error;
        DGifCloseFile(gif, &error);
    }
};

// Rows of an interlaced picture arrive in four passes.
struct InterlacePass
{
    int first;
    int step;
};
const InterlacePass interlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

const GifByteType graphicControlTransparent = 0x01;
}

PGifImageSource::PGifImageSource(FILE* file)
{
    _decode(readFile, file);
}

PGifImageSource::PGifImageSource(const void* data, size_t size)
{
    MemoryInput input{static_cast<const uint8_t*>(data), size};
    _decode(readMemory, &input);
}

void PGifImageSource::_decode(int (*read)(GifFileType*, uint8_t*, int), void* input)
{
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(input, read, &error));
    if (!gif)
        formatError();

    for (;;) {
        GifRecordType type;
        check(DGifGetRecordType(gif.get(), &type));
        if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* block;
            check(DGifGetExtension(gif.get(), &code, &block));
            // The control block: length, flags, two bytes of delay, transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & graphicControlTransparent))
                transparent = block[4];
            while (block)
                check(DGifGetExtensionNext(gif.get(), &block));
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            formatError();

        check(DGifGetImageDesc(gif.get()));
        const GifImageDesc& desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0 || int64_t(desc.Width) * desc.Height > maxPixels)
            formatError();
        pixels.resize(size_t(desc.Width) * size_t(desc.Height));
        auto row = [&](int y) { return pixels.data() + size_t(y) * size_t(desc.Width); };
        if (desc.Interlace) {
            int lines = 0;
            for (const InterlacePass& pass : interlacePasses) {
                for (int y = pass.first; y < desc.Height; y += pass.step, ++lines)
                    check(DGifGetLine(gif.get(), row(y), desc.Width));
            }
            expect(lines == desc.Height, __LINE__);
        } else {
            for (int y = 0; y < desc.Height; ++y)
                check(DGifGetLine(gif.get(), row(y), desc.Width));
        }

        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map)
            formatError();
        colours.resize(size_t(map->ColorCount) * 3);
        for (int i = 0; i < map->ColorCount; ++i) {
            colours[size_t(i) * 3] = map->Colors[i].Red;
            colours[size_t(i) * 3 + 1] = map->Colors[i].Green;
            colours[size_t(i) * 3 + 2] = map->Colors[i].Blue;
        }
        w = desc.Width;
        h = desc.Height;
        return; // later frames are not decoded
    }
}

void PGifImageSource::_readRow(uint8_t* buffer, uint8_t* mask)
{
    PASSERT(nextRow < h);
    const uint8_t* row = pixels.data() + size_t(nextRow++) * size_t(w);
    for (int x = 0; x < w; ++x) {
        size_t index = row[x];
        if (index * 3 >= colours.size())
            formatError();
        memcpy(buffer + size_t(x) * 3, &colours[index * 3], 3);
        if (mask)
            mask[x] = int(index) == transparent ? 0x00 : 0xFF;
    }
}

void PGifImageSource::readLine(uint8_t* buffer)
{
    _readRow(buffer, nullptr);
}

void PGifImageSource::readLineMasked(uint8_t* buffer, uint8_t* mask)
{
    _readRow(buffer, mask);
}

bool PGifImageSource::isGif(const void* buffer, size_t length)
{
    return length >= 3 && memcmp(buffer, "GIF", 3) == 0;
}

bool PGifImageSource::isGifFile(FILE* file)
{
    uint8_t b[3];
    return isGif(b, fread(b, 1, sizeof b, file));
}
