/*
 * Lays out a text and paints it into a texture on the CPU. Update compares keys and calls Render
 * only for a new one. Render and Measure share LayOut, which splits the text into styled runs,
 * cuts those into measured pieces, breaks them into lines and adds up the size. Render then draws
 * the lines into a float canvas, grows an outline mask from it if asked, and converts both to
 * bytes. Pieces refer to their runs by index, so a Styled must stay unchanged while its pieces and
 * lines are in use.
 */
#include "platform/ui/text/TextRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <SDL2/SDL.h>

#include "platform/base/Log.h"
#include "platform/ui/text/Font.h"

namespace Quorvane::Engine {
namespace {

constexpr int kMaxSide = 4096;  // what every GL texture can hold

// The first few characters of a text, for a log line (never half a UTF-8 sequence).
std::string Beginning(const std::string& text) {
    // The limit is in bytes. The cut moves back while it stands on a continuation byte, whose top
    // two bits are 10.
    std::size_t n = std::min<std::size_t>(text.size(), 40);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// Takes #RRGGBB or #RRGGBBAA, with or without a matching pair of quotes. Without an alpha part the
// colour is opaque. On failure c is left untouched.
bool ParseHex(const std::string& s, Color& c) {
    std::string h = s;
    if (h.size() >= 2 && (h.front() == '"' || h.front() == '\'') && h.back() == h.front())
        h = h.substr(1, h.size() - 2);
    if (h.empty() || h[0] != '#' || (h.size() != 7 && h.size() != 9)) return false;
    // Checked first because strtol stops quietly at a bad digit and would turn it into a wrong
    // value.
    if (h.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) return false;
    // Two hex digits as 0 to 1: in "#FF8000", byte(3) reads "80", which is 128 / 255, about 0.5.
    auto byte = [&](size_t i) { return static_cast<float>(std::strtol(h.substr(i, 2).c_str(), nullptr, 16)) / 255.f; };
    c = {byte(1), byte(3), byte(5), h.size() == 9 ? byte(7) : 1.f};
    return true;
}

// Accepts a plain number above 0 and up to 1000, at most six characters long. "12.5" passes and
// "12px" fails, since strtod must use up the whole string.
bool ParseSize(const std::string& s, float& size) {
    if (s.empty() || s.size() > 6) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // Written as !(v > 0) so that "nan" is refused as well; a test for v <= 0 would let it
    // through.
    if (end != s.c_str() + s.size() || !(v > 0) || v > 1000) return false;
    size = static_cast<float>(v);
    return true;
}

// The byte length of the first so many characters, stopping at the end of the text. It steps over
// continuation bytes, so one character of "éa" is 2 bytes.
size_t Utf8Bytes(const std::string& s, size_t chars) {
    size_t i = 0;
    while (i < s.size() && chars > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --chars;
    }
    return i;
}

// The unit of line breaking. The run is an index into Styled::runs, and the width is in pixels.
struct Piece {
    enum Kind { Word, Space, Break } kind;
    std::string text;
    int run;
    int width = 0;
};

// The heights are the largest among the line's fonts, filled in by MeasureLines after breaking;
// skip is the fonts' own distance between lines.
struct Line {
    std::vector<Piece> pieces;
    int width = 0, ascent = 0, descent = 0, skip = 0;
};

struct Canvas8 {
    int w, h;
    std::vector<float> rgba;  // straight alpha, top row first
    // Does no range check, so callers test x and y first. The index is computed in size_t to keep
    // large canvases from overflowing an int.
    float* at(int x, int y) {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
    }
};

// Lays a rendered run over the canvas in a colour (coverage from the surface's alpha).
void Composite(Canvas8& dst, SDL_Surface* src, int x0, int y0, const Color& color) {
    SDL_Surface* s = src;
    // The loop reads coverage from the top byte of a 32-bit pixel, so other formats are converted
    // first. If that fails, the run is left out.
    if (src->format->format != SDL_PIXELFORMAT_ARGB8888) s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!s) return;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        int dy = y0 + y;
        // Clipping is per pixel, so a run may start above or left of the canvas or reach past its
        // far edges.
        if (dy < 0 || dy >= dst.h) continue;
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                      static_cast<size_t>(y) * static_cast<size_t>(s->pitch));
        for (int x = 0; x < s->w; ++x) {
            int dx = x0 + x;
            if (dx < 0 || dx >= dst.w) continue;
            float a = static_cast<float>(row[x] >> 24) / 255.f * color.a;
            if (a <= 0) continue;
            float* d = dst.at(dx, dy);
            // The usual "over" blend with straight alpha: 0.5 laid over 0.5 gives 0.75. The
            // colours are divided by the new alpha, which cannot be zero because empty pixels were
            // skipped above.
            float outA = a + d[3] * (1 - a);
            for (int k = 0; k < 3; ++k) d[k] = (color[k] * a + d[k] * d[3] * (1 - a)) / outA;
            d[3] = outA;
        }
    }
    SDL_UnlockSurface(s);
    // Frees only the converted copy; the source surface still belongs to the caller.
    if (s != src) SDL_FreeSurface(s);
}

// The outline mask: the glyphs' coverage grown by a disc of radius r, with a soft rim.
std::vector<float> Dilate(Canvas8& fill, int r) {
    std::vector<float> out(static_cast<size_t>(fill.w) * static_cast<size_t>(fill.h), 0.f);
    struct Off {
        int dx, dy;
        float w;
    };
    // The disc as a list of offsets and weights, built once and stamped at each covered pixel.
    // With r = 2, a distance of 1 weighs 1, a distance of 2 weighs 0.5 and a distance of 3 weighs
    // nothing.
    std::vector<Off> offs;
    for (int dy = -r - 1; dy <= r + 1; ++dy)
        for (int dx = -r - 1; dx <= r + 1; ++dx) {
            float w =
                std::clamp(static_cast<float>(r) + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.f, 1.f);
            if (w > 0) offs.push_back({dx, dy, w});
        }
    // Beyond the edge counts as empty, so a covered pixel on the border takes the full path below.
    auto alpha = [&](int x, int y) { return x < 0 || y < 0 || x >= fill.w || y >= fill.h ? 0.f : fill.at(x, y)[3]; };
    for (int y = 0; y < fill.h; ++y)
        for (int x = 0; x < fill.w; ++x) {
            float a = alpha(x, y);
            if (a <= 0) continue;
            // Inside a glyph the neighbours' discs already cover everything this one would.
            if (a >= 1 && alpha(x - 1, y) >= 1 && alpha(x + 1, y) >= 1 && alpha(x, y - 1) >= 1 &&
                alpha(x, y + 1) >= 1) {
                out[static_cast<size_t>(y) * static_cast<size_t>(fill.w) + static_cast<size_t>(x)] = 1;
                continue;
            }
            for (auto& o : offs) {
                int qx = x + o.dx, qy = y + o.dy;
                if (qx < 0 || qy < 0 || qx >= fill.w || qy >= fill.h) continue;
                float& q = out[static_cast<size_t>(qy) * static_cast<size_t>(fill.w) + static_cast<size_t>(qx)];
                // The strongest disc wins. Adding them up would fill in the soft rim where discs
                // overlap.
                q = std::max(q, a * o.w);
            }
        }
    return out;
}

// Rounds to the nearest step, so 0.5 becomes 128; values outside 0 to 1 are clamped first.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// The runs to lay out, each with its font size in pixels.
struct Styled {
    // Parallel to px: the same index gives a run and its size in pixels.
    std::vector<TextRun> runs;
    std::vector<int> px;
    bool anyItalic = false;

    // Asks the font cache on each call instead of keeping the pointer, since the cache may close a
    // font that has gone unused.
    TTF_Font* font(int run) const {
        const TextRun& r = runs[static_cast<size_t>(run)];
        return Font::Get(r.bold, r.italic, px[static_cast<size_t>(run)]);
    }
    int measure(int run, const std::string& s) const {
        // The width stays 0 for an empty string or when there is no font.
        int w = 0, h = 0;
        TTF_Font* f = font(run);
        if (f && !s.empty()) TTF_SizeUTF8(f, s.c_str(), &w, &h);
        return w;
    }
};

// Plain text becomes a single run. The key's bold is added to the runs' own, so a tag cannot
// switch it off.
Styled StyleRuns(const TextRasterKey& k) {
    Styled st;
    if (k.rich)
        st.runs = TextRaster::ParseRich(k.text);
    else
        st.runs.push_back(TextRun{k.text});
    st.px.resize(st.runs.size());
    for (size_t r = 0; r < st.runs.size(); ++r) {
        TextRun& run = st.runs[r];
        run.bold = run.bold || k.bold;
        st.anyItalic = st.anyItalic || run.italic;
        // A size tag is in units and is scaled: size 20 at 1.5 pixels per unit is 30 pixels. Runs
        // without one use the key's pixel size, and rounding never takes a size below 1.
        st.px[r] = run.size > 0 ? std::max(1, static_cast<int>(std::lround(run.size * k.unitsToPixels))) : k.pixelSize;
    }
    return st;
}

// Words, runs of spaces and line breaks, each in one run's style and measured.
std::vector<Piece> SplitPieces(const Styled& st) {
    std::vector<Piece> pieces;
    for (size_t r = 0; r < st.runs.size(); ++r) {
        const std::string& s = st.runs[r].text;
        for (size_t i = 0; i < s.size();) {
            char ch = s[i];
            // Dropped, so "\r\n" makes one break and not two.
            if (ch == '\r') {
                ++i;
                continue;
            }
            if (ch == '\n') {
                pieces.push_back({Piece::Break, "", static_cast<int>(r)});
                ++i;
                continue;
            }
            bool space = ch == ' ' || ch == '\t';
            // Collects the longest stretch of the same kind, either spaces and tabs or other
            // characters. It holds at least one character, so the outer loop moves on.
            size_t j = i;
            while (j < s.size() && s[j] != '\n' && s[j] != '\r' && ((s[j] == ' ' || s[j] == '\t') == space)) ++j;
            std::string t = s.substr(i, j - i);
            // A tab takes the width of one space; there are no tab stops.
            if (space) std::replace(t.begin(), t.end(), '\t', ' ');
            pieces.push_back({space ? Piece::Space : Piece::Word, t, static_cast<int>(r)});
            i = j;
        }
    }
    for (auto& p : pieces) p.width = st.measure(p.run, p.text);
    return pieces;
}

// Lines, breaking at spaces to fit the wrap width and inside words only when one word is wider.
class LineBreaker {
public:
    // Keeps a reference to the styled runs, which must outlive the breaker. A wrap of 0 or less
    // means that lines end only at line breaks.
    LineBreaker(const Styled& st, int wrap, bool breakWords) : mSt(st), mWrap(wrap), mBreakWords(breakWords) {}

    void Add(const Piece& p) {
        if (p.kind == Piece::Break)
            NewLine();
        else if (p.kind == Piece::Space)
            mSpaces.push_back(p);
        else
            AddWord(p);
    }
    // Moves the lines out, so it is called once, after the last Add. Spaces still pending at that
    // point are dropped and do not count towards the last line's width.
    std::vector<Line> Take() { return std::move(mLines); }

private:
    void NewLine() {
        mSpaces.clear();
        mLines.emplace_back();
    }

    // The spaces before a word stay only when the word fits after them; at a break they go.
    void AddWord(Piece word) {
        int spaceW = 0;
        for (auto& s : mSpaces) spaceW += s.width;
        // NewLine may reallocate the vector, so this reference must not be used after it; the code
        // below asks for mLines.back() again.
        Line& line = mLines.back();
        // A word on an empty line is not moved, however wide: another new line would not give it
        // more room.
        if (mWrap > 0 && !line.pieces.empty() && line.width + spaceW + word.width > mWrap) {
            NewLine();
        } else {
            for (auto& s : mSpaces) line.pieces.push_back(s);
            line.width += spaceW;
            mSpaces.clear();
        }
        // Each pass either moves to an empty line or cuts off the front of the word, so the loop
        // ends when the rest fits or cannot be split further.
        while (mBreakWords && mWrap > 0 && mLines.back().width + word.width > mWrap && !word.text.empty())
            if (!BreakWord(word)) break;
        mLines.back().pieces.push_back(word);
        mLines.back().width += word.width;
    }

    // Puts as much of the word as fits on the current line and starts a new one (a new one only,
    // when nothing fits after what the line holds). False when the rest must go on this line whole.
    bool BreakWord(Piece& word) {
        Line& line = mLines.back();
        int extent = 0, count = 0;
        TTF_Font* f = mSt.font(word.run);
        // Gives the number of characters that fit in the room left. With no font the count stays
        // 0.
        if (f) TTF_MeasureUTF8(f, word.text.c_str(), std::max(0, mWrap - line.width), &extent, &count);
        if (count <= 0 && !line.pieces.empty()) {
            NewLine();
            return true;
        }
        // On an empty line at least one character is taken even if it is too wide; otherwise the
        // loop would never advance.
        size_t bytes = Utf8Bytes(word.text, static_cast<size_t>(std::max(count, 1)));
        if (bytes >= word.text.size()) return false;
        Piece head{Piece::Word, word.text.substr(0, bytes), word.run};
        // Both halves are measured afresh, so the line's width and the next fit test use real
        // widths.
        head.width = mSt.measure(head.run, head.text);
        line.pieces.push_back(head);
        line.width += head.width;
        word.text = word.text.substr(bytes);
        word.width = mSt.measure(word.run, word.text);
        NewLine();
        return true;
    }

    const Styled& mSt;
    const int mWrap;
    const bool mBreakWords;
    // Starts with one empty line, so mLines.back() is valid from the first Add.
    std::vector<Line> mLines = std::vector<Line>(1);
    std::vector<Piece> mSpaces;  // since the last word
};

std::vector<Line> BreakLines(const std::vector<Piece>& pieces, const Styled& st, int wrap, bool breakWords) {
    LineBreaker breaker(st, wrap, breakWords);
    for (auto& p : pieces) breaker.Add(p);
    return breaker.Take();
}

// From one line's top to the next one's.
int LineAdvance(const Line& l, float lineSpacing) {
    // Line spacing is a factor on the font's own distance: 20 pixels at 1.5 make 30.
    return static_cast<int>(std::lround(static_cast<float>(l.skip) * lineSpacing));
}

// Line heights from the largest font on each line (the base font on an empty one); the size of the
// whole text.
void MeasureLines(std::vector<Line>& lines, const Styled& st, TTF_Font* base, float lineSpacing, int& contentW,
                  int& contentH) {
    contentW = contentH = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& l = lines[i];
        auto take = [&](TTF_Font* f) {
            if (!f) return;
            l.ascent = std::max(l.ascent, TTF_FontAscent(f));
            // SDL_ttf gives the descent as a negative number below the baseline; here it is kept
            // positive.
            l.descent = std::max(l.descent, -TTF_FontDescent(f));
            l.skip = std::max(l.skip, TTF_FontLineSkip(f));
        };
        for (auto& p : l.pieces) take(st.font(p.run));
        if (l.pieces.empty()) take(base);
        contentW = std::max(contentW, l.width);
        // The last line has nothing below it, so it counts its glyph height alone. Two lines with
        // skip 20, ascent 15 and descent 4 are 20 + 19 = 39 high.
        int height = i + 1 < lines.size() ? LineAdvance(l, lineSpacing) : l.ascent + l.descent;
        contentH += std::max(0, height);
    }
}

Canvas8 BlankCanvas(int w, int h, const Color& clear) {
    Canvas8 c{w, h, {}};
    c.rgba.reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int i = 0; i < w * h; ++i)
        for (int k = 0; k < 4; ++k) c.rgba.push_back(clear[k]);
    return c;
}

// Renders one line with its left end at x. Consecutive pieces of one run render together, keeping
// the font's spacing between words.
void DrawLine(Canvas8& fill, const Line& l, const Styled& st, const TextRasterKey& k, int x, int top) {
    // Shared by the whole line, so runs of different sizes stand on the same baseline.
    const int baseline = top + l.ascent;
    for (size_t p = 0; p < l.pieces.size();) {
        size_t q = p;
        std::string s;
        int width = 0;
        while (q < l.pieces.size() && l.pieces[q].run == l.pieces[p].run) {
            s += l.pieces[q].text;
            width += l.pieces[q].width;
            ++q;
        }
        const TextRun& run = st.runs[static_cast<size_t>(l.pieces[p].run)];
        TTF_Font* f = st.font(l.pieces[p].run);
        // A stretch of spaces has nothing to render but still moves x along below.
        if (f && s.find_first_not_of(' ') != std::string::npos) {
            if (SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255})) {
                // Plain text is painted white, so its pixels do not depend on the text colour. A
                // rich run uses its own colour or else the base colour, whose alpha is replaced by
                // 1.
                Color c = !k.rich ? Color{1, 1, 1, 1} : run.hasColor ? run.color : Color{Vector3(k.baseColor), 1.f};
                // The surface's top is one ascent above the baseline: baseline 30 and ascent 12
                // put it at 18.
                Composite(fill, surf, x, baseline - TTF_FontAscent(f), c);
                SDL_FreeSurface(surf);
            }
        }
        x += width;
        p = q;
    }
}

// Every line at its place in the canvas, aligned within the content width, below the margins.
void DrawLines(Canvas8& fill, const std::vector<Line>& lines, const Styled& st, const TextRasterKey& k, int contentW,
               int marginX, int marginY) {
    int top = marginY;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // A 60-pixel line in 100 pixels of content starts 20 in when centred and 40 in when
        // aligned right.
        int x = marginX + (k.lineAlign == 1 ? (contentW - l.width) / 2 : k.lineAlign == 2 ? contentW - l.width : 0);
        DrawLine(fill, l, st, k, x, top);
        top += i + 1 < lines.size() ? LineAdvance(l, k.lineSpacing) : 0;
    }
}

// The texture's pixels: image rows top first, the glyphs then the outline mask (when there is
// one) in white with the mask as alpha. Texture rows go bottom up.
std::vector<uint8_t> TexturePixels(Canvas8& fill, const std::vector<float>& outline, int regions) {
    const int regionW = fill.w, regionH = fill.h;
    const int totalH = regionH * regions;
    std::vector<uint8_t> pixels(static_cast<size_t>(regionW) * static_cast<size_t>(totalH) * 4);
    // Rows count from the image's top while memory starts at the bottom: of 8 rows, row 0 is
    // stored in row 7. The glyphs therefore fill the upper part of the texture and the outline
    // mask the lower, as Render's texture rectangles expect.
    for (int row = 0; row < totalH; ++row) {
        uint8_t* dst = &pixels[static_cast<size_t>(totalH - 1 - row) * static_cast<size_t>(regionW) * 4];
        for (int x = 0; x < regionW; ++x, dst += 4) {
            if (row < regionH) {
                const float* s = fill.at(x, row);
                dst[0] = Byte(s[0]), dst[1] = Byte(s[1]), dst[2] = Byte(s[2]), dst[3] = Byte(s[3]);
            } else {
                dst[0] = dst[1] = dst[2] = 255;
                // The mask has one value per pixel of a single region, so its row counts from
                // where the glyph region ends.
                dst[3] = Byte(outline[static_cast<size_t>(row - regionH) * static_cast<size_t>(regionW) +
                                      static_cast<size_t>(x)]);
            }
        }
    }
    return pixels;
}

// A text's runs broken into lines and measured; none when there is nothing to lay out.
struct Layout {
    Styled styled;
    std::vector<Line> lines;
    int width = 0, height = 0;
};

// Gives none for an empty text, a size of zero or less, a missing base font, or a text of nothing
// but spaces and breaks, whose width comes out as 0.
std::optional<Layout> LayOut(const TextRasterKey& k) {
    if (k.text.empty() || k.pixelSize <= 0) return std::nullopt;
    Layout l{StyleRuns(k), {}, 0, 0};
    // The font that sets the height of empty lines. Fetching it before breaking also stops early
    // when there is no font at all.
    TTF_Font* base = Font::Get(k.bold, false, k.pixelSize);
    if (!base) return std::nullopt;
    l.lines = BreakLines(SplitPieces(l.styled), l.styled, k.wrapWidth, k.breakWords);
    MeasureLines(l.lines, l.styled, base, k.lineSpacing, l.width, l.height);
    if (l.width <= 0) return std::nullopt;
    return l;
}

}  // namespace

// Runs the whole layout on each call but makes no texture. A text that cannot be laid out measures
// as a default extent.
TextExtent TextRaster::Measure(const TextRasterKey& key) {
    const std::optional<Layout> l = LayOut(key);
    return l ? TextExtent{l->width, l->height, static_cast<int>(l->lines.size())} : TextExtent{};
}

// Walks the text with a current run, cur. A known tag closes off the text so far and then changes
// cur's style; the stack remembers what to go back to. Unknown, malformed and unmatched closing
// tags stay in the text as written, and a tag left open applies to the end.
std::vector<TextRun> TextRaster::ParseRich(const std::string& text) {
    struct Open {
        char kind;  // b, i, c, s
        bool bold, italic, hasColor;
        Color color;
        float size;
    };
    std::vector<TextRun> runs;
    std::vector<Open> stack;
    TextRun cur;
    auto flush = [&] {
        if (cur.text.empty()) return;
        // Joins neighbours of equal style, so "a<b></b>b" comes out as the single run "ab".
        if (!runs.empty()) {
            TextRun& last = runs.back();
            if (last.bold == cur.bold && last.italic == cur.italic && last.hasColor == cur.hasColor &&
                (!cur.hasColor || last.color == cur.color) && last.size == cur.size) {
                last.text += cur.text;
                cur.text.clear();
                return;
            }
        }
        runs.push_back(cur);
        cur.text.clear();
    };
    // Must run before the style changes: it saves the state that the closing tag will restore.
    auto push = [&](char kind) { stack.push_back({kind, cur.bold, cur.italic, cur.hasColor, cur.color, cur.size}); };
    // Finds the innermost open tag of this kind and restores that one property, so badly nested
    // tags still work: in "<b><i>x</b>y" the y is italic but no longer bold. Returns false when no
    // such tag is open.
    auto close = [&](char kind) {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (it->kind != kind) continue;
            flush();
            if (kind == 'b') cur.bold = it->bold;
            if (kind == 'i') cur.italic = it->italic;
            if (kind == 'c') cur.hasColor = it->hasColor, cur.color = it->color;
            if (kind == 's') cur.size = it->size;
            // Turns the reverse iterator into a forward one on the same element; base() alone
            // would point one past it.
            stack.erase(std::next(it).base());
            return true;
        }
        return false;
    };

    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            size_t end = text.find('>', i);
            if (end != std::string::npos) {
                std::string tag = text.substr(i + 1, end - i - 1);
                bool taken = true;
                Color c;
                float size = 0;
                if (tag == "b")
                    flush(), push('b'), cur.bold = true;
                else if (tag == "i")
                    flush(), push('i'), cur.italic = true;
                else if (tag.rfind("color=", 0) == 0 && ParseHex(tag.substr(6), c))
                    flush(), push('c'), cur.hasColor = true, cur.color = c;
                else if (tag.rfind("size=", 0) == 0 && ParseSize(tag.substr(5), size))
                    flush(), push('s'), cur.size = size;
                else if (tag == "/b")
                    taken = close('b');
                else if (tag == "/i")
                    taken = close('i');
                else if (tag == "/color")
                    taken = close('c');
                else if (tag == "/size")
                    taken = close('s');
                else
                    taken = false;
                // When the tag is not taken, only the "<" is kept as text and the scan goes on
                // just after it. In "<<b>" the first "<" is literal and the tag that follows still
                // counts.
                if (taken) {
                    i = end;
                    continue;
                }
            }
        }
        cur.text += text[i];
    }
    flush();
    return runs;
}

bool TextRaster::Update(const TextRasterKey& key) {
    // A key that failed is remembered as well, so an undrawable text is not laid out again at each
    // call.
    if (mHaveKey && key == mKey) return mDrawn;
    mKey = key;
    mHaveKey = true;
    mDrawn = Render();
    return mDrawn;
}

bool TextRaster::Render() {
    const TextRasterKey& k = mKey;
    // Cleared first, so a text that cannot be drawn reports a size of zero.
    mContentW = mContentH = mLines = 0;
    const std::optional<Layout> layout = LayOut(k);
    if (!layout) return false;
    const Styled& styled = layout->styled;
    const std::vector<Line>& lines = layout->lines;
    int contentW = layout->width, contentH = layout->height;

    // Room for the outline plus two clear pixels, so filtering at the border does not pick up
    // glyph edges.
    const int pad = k.outline + 2;
    // Glyphs can reach past their measured width, slanted ones further. At 25 pixels without an
    // outline the side margin is 2 + 3 = 5, or 2 + 8 = 10 with italics.
    mMarginX = pad + static_cast<int>(std::ceil(static_cast<float>(k.pixelSize) * (styled.anyItalic ? 0.3f : 0.1f)));
    mMarginY = pad;
    const int regionW = std::min(kMaxSide, contentW + 2 * mMarginX);
    // With an outline two regions are stacked in one texture, so each may be only half the limit,
    // 2048 pixels high.
    const int regionH = std::min(k.outline > 0 ? kMaxSide / 2 : kMaxSide, contentH + 2 * mMarginY);
    if (regionW < contentW + 2 * mMarginX || regionH < contentH + 2 * mMarginY) {
        // What a texture cannot hold is cut; the part drawn is laid out as the whole text.
        Log::Warning("A text of " + std::to_string(lines.size()) + " lines (" + std::to_string(contentW) + " x " +
                     std::to_string(contentH) + " px) is larger than a label can draw (" + std::to_string(kMaxSide) +
                     " px a side); it shows its first part: \"" + Beginning(k.text) + "...\"");
        // The margins keep their size and the content gives way. The line count set below still
        // covers the whole text.
        contentW = regionW - 2 * mMarginX;
        contentH = regionH - 2 * mMarginY;
    }
    mContentW = contentW;
    mContentH = contentH;
    mLines = static_cast<int>(lines.size());

    // Transparent pixels carry the text's colour too, so filtering at the glyphs' edges does not
    // darken them.
    Canvas8 fill = BlankCanvas(regionW, regionH, k.rich ? Color{Vector3(k.baseColor), 0.f} : Color{1, 1, 1, 0});
    DrawLines(fill, lines, styled, k, contentW, mMarginX, mMarginY);
    std::vector<float> outline;
    // Taken from the finished glyphs, so it must come after DrawLines. The fill stays as it is,
    // and the mask goes into its own region.
    if (k.outline > 0) outline = Dilate(fill, k.outline);
    const int regions = k.outline > 0 ? 2 : 1;
    std::vector<uint8_t> pixels = TexturePixels(fill, outline, regions);

    const float share = 1.f / static_cast<float>(regions);
    // With an outline the share is 0.5, so the glyphs take the upper half, {0, 0.5, 1, 0.5}, and
    // the mask the lower, {0, 0, 1, 0.5}. Without one the glyphs take the whole texture.
    mFillUv = {0, 1 - share, 1, share};
    mOutlineUv = k.outline > 0 ? Rect{0, 0, 1, share} : Rect{};
    // Refills the existing texture object, so pointers already handed out go on to show the new
    // text.
    if (mTexture)
        mTexture->SetPixels(regionW, regionH * regions, std::move(pixels));
    else {
        mTexture = std::make_shared<Texture>(regionW, regionH * regions, std::move(pixels));
        mTexture->name("text");
    }
    return true;
}

}  // namespace Quorvane::Engine
