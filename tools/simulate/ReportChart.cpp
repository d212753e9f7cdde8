/*
 * Draws a simulation report as one SVG text: a bar chart of rounds by stars on the left, and on
 * the right the running total score with the rank thresholds. Small helpers each return one
 * element, and Svg appends them in painting order, so whatever is appended later covers what came
 * before. Both charts get their axis step from NiceStep, round the axis out to whole steps and
 * then map values to pixels, subtracting from the bottom edge because y grows downward in SVG. No
 * state is kept between calls.
 */
#include "simulate/ReportChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Quorvane::Simulate {

namespace {

// The plots are placed with fixed numbers inside this canvas: the right one ends at 530 + 390 =
// 920 and the lowest captions sit at y 434. Changing the size doesn't move them.
constexpr int kWidth = 960;
constexpr int kHeight = 470;
// Written unescaped into a double-quoted attribute, so it must hold no double quotes.
const char* kFont = "DejaVu Sans, Verdana, Arial, sans-serif";
const char* kInk = "#2b2f33";
const char* kMuted = "#6b7279";
const char* kGrid = "#e3e6e9";
const char* kStar = "#f0a81c";
const char* kFailed = "#a9b0b7";
const char* kLine = "#2a74c9";
const char* kRankLine = "#b9856a";

// Whole values print without decimals, others with one: 12 gives "12", 52.307 gives "52.3". SVG
// needs a point as the decimal mark, and printf takes that mark from the C locale.
std::string Num(double v) {
    char buf[32];
    if (std::fabs(v - std::round(v)) < 1e-9)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Thousands grouped with a thin space, so big totals stay readable.
std::string Grouped(long long v) {
    std::string digits = std::to_string(v < 0 ? -v : v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come, so groups form from the right: 1234567 is split before
        // indices 1 and 4. The sign is added afterwards and never counts as a digit.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u2009";
        out += digits[i];
    }
    return (v < 0 ? "-" : "") + out;
}

// y is the text's baseline, not its middle, which is why axis labels pass their grid line's y plus
// 4. The text is escaped here, so callers pass it raw; escaping it beforehand would show the
// entities.
std::string Text(double x, double y, const std::string& text, const char* anchor = "start", int size = 12,
                 const char* colour = kInk, const char* weight = "normal") {
    return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor + "\" font-size=\"" +
           std::to_string(size) + "\" fill=\"" + colour + "\" font-weight=\"" + weight + "\">" +
           ReportChart::Escape(text) + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2, const char* colour, double width = 1,
                 const char* dash = nullptr) {
    std::string s = "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) +
                    "\" stroke=\"" + colour + "\" stroke-width=\"" + Num(width) + "\"";
    if (dash) s += std::string(" stroke-dasharray=\"") + dash + "\"";
    return s + "/>\n";
}

std::string Rect(double x, double y, double w, double h, const char* fill, double radius = 0) {
    return "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) + "\" rx=\"" +
           Num(radius) + "\" fill=\"" + fill + "\"/>\n";
}

// A five-pointed star centred at (cx, cy).
std::string StarShape(double cx, double cy, double r, const char* fill) {
    std::string points;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, alternating between the outer radius and 0.45 of it.
        // Starting at -90 degrees puts the first point straight up, since y grows downward.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 == 0 ? r : r * 0.45;
        points += Num(cx + rr * std::cos(a)) + "," + Num(cy + rr * std::sin(a)) + " ";
    }
    return "<polygon points=\"" + points + "\" fill=\"" + fill + "\"/>\n";
}

}  // namespace

// Finds the smallest step of 1, 2, 5 or 10 times a power of ten that covers max in at most `most`
// steps. For 120 in 5 steps, raw is 24 and magnitude 10, so the step is 50.
double ReportChart::NiceStep(double max, int most) {
    // Written as a negation so that NaN also ends here, along with zero and negative values,
    // before the logarithm.
    if (!(max > 0) || most < 1) return 1;
    const double raw = max / most;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw) return m * magnitude;
    // raw lies below 10 * magnitude, so the loop normally returns; this covers rounding in the
    // logarithm or power.
    return 10 * magnitude;
}

// Each input character is handled once, so the ampersands it writes aren't escaped again. Bytes of
// multi-byte UTF-8 characters, such as the thin space, pass unchanged.
std::string ReportChart::Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Needs an entry in totals for every round, and in rankReachedAfter for every rank in the order of
// report.ranks, since both are read by index.
std::string ReportChart::Svg(const SimulationReport& report) {
    const Summary s = report.Summarise();
    const int played = static_cast<int>(report.rounds.size());
    std::string svg;
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
           std::to_string(kHeight) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
           "\" font-family=\"" + kFont + "\">\n";
    svg += Rect(0, 0, kWidth, kHeight, "#ffffff");
    svg += Text(30, 34, "Balancing simulation: " + std::to_string(played) + " rounds", "start", 18, kInk, "bold");
    char params[256];
    // Cuts the line at 255 characters if the path is long. Escaping comes later, in Text, so the
    // cut can't split an entity.
    std::snprintf(params, sizeof params,
                  "seed %llu, aim noise %.2f, crazy rate %.2f, start score %lld, remote values: %s",
                  static_cast<unsigned long long>(report.options.seed), report.options.aimNoise,
                  report.options.crazyRate, report.options.startScore,
                  report.options.remotePath.empty() ? "built-in defaults" : report.options.remotePath.c_str());
    svg += Text(30, 56, params, "start", 12, kMuted);

    // ---- stars of the completed rounds, and the failed rounds beside them ----
    const double bx = 70, by = 100, bw = 340, bh = 290;  // plot area
    svg += Text(bx - 40, by - 18, "Rounds by stars", "start", 14, kInk, "bold");
    // Starting from the failed count puts all six bars on one scale.
    int most = s.failed;
    for (int k = 1; k <= 5; ++k) most = std::max(most, s.stars[k]);
    const double barStep = NiceStep(std::max(most, 1), 5);
    // A highest count of 37 gives step 10 and top 40. With no rounds the count is taken as 1, so
    // the divisions by barTop hold.
    const double barTop = std::max(1.0, std::ceil(std::max(most, 1) / barStep) * barStep);
    // The small tolerance keeps the top grid line when repeated adding of a step such as 0.2
    // overshoots slightly.
    for (double v = 0; v <= barTop + 1e-9; v += barStep) {
        const double y = by + bh - bh * v / barTop;
        svg += Line(bx, y, bx + bw, y, kGrid);
        svg += Text(bx - 8, y + 4, Num(v), "end", 11, kMuted);
    }
    const double slot = bw / 6.5;  // five star bars, a gap, the failed bar
    for (int k = 1; k <= 6; ++k) {
        const bool failedBar = k == 6;
        const int count = failedBar ? s.failed : s.stars[k];
        // A bar fills 70% of its slot with 15% free on each side. The failed bar is pushed half a
        // slot further, to about x 365 to 402, still inside the plot's right edge at 410.
        const double x = bx + slot * (k - 1) + (failedBar ? slot * 0.5 : 0) + slot * 0.15;
        const double w = slot * 0.7;
        const double h = bh * count / barTop;
        if (count > 0) svg += Rect(x, by + bh - h, w, h, failedBar ? kFailed : kStar, 3);
        svg += Text(x + w / 2, by + bh - h - 6, std::to_string(count), "middle", 12, kInk, "bold");
        if (failedBar) {
            svg += Text(x + w / 2, by + bh + 20, "failed", "middle", 12, kMuted);
        } else {
            svg += Text(x + w / 2 - 5, by + bh + 20, std::to_string(k), "middle", 12, kInk);
            svg += StarShape(x + w / 2 + 7, by + bh + 16, 6, kStar);
        }
    }
    svg += Line(bx, by + bh, bx + bw, by + bh, kInk);
    svg += Text(bx + bw / 2, by + bh + 44,
                std::to_string(s.completed) + " completed (" + std::to_string(s.perfect) + " perfect), " +
                    std::to_string(s.failed) + " failed" +
                    (s.starsOutOfRange ? ", " + std::to_string(s.starsOutOfRange) + " with stars out of 1 to 5" : ""),
                "middle", 12, kMuted);

    // ---- the stored total over the rounds, with the ranks' thresholds ----
    const double lx = 530, ly = 100, lw = 390, lh = 290;
    svg += Text(lx - 60, ly - 18, "Total score over rounds", "start", 14, kInk, "bold");
    // Starting from the start score includes the line's first point and gives a range even without
    // rounds.
    long long lowest = report.options.startScore, highest = report.options.startScore;
    for (long long t : report.totals) {
        lowest = std::min(lowest, t);
        highest = std::max(highest, t);
    }
    // Thresholds just above the line are worth seeing too: how far the next rank still was.
    long long nextRank = -1;
    // Keeps the lowest threshold above the highest total, whatever the order of the ranks; -1
    // means there is none.
    for (const RankInfo& r : report.ranks)
        if (r.points > highest && (nextRank < 0 || r.points < nextRank)) nextRank = r.points;
    // The next rank's threshold is shown when the total came near it, or when the total hardly
    // moved and the line alone would say little.
    double top = static_cast<double>(highest);
    if (nextRank >= 0 && (nextRank <= highest * 1.6 || highest - lowest < 50)) top = static_cast<double>(nextRank);
    // From 0 unless the line starts so high that it would be squashed against the top.
    const double bottom =
        static_cast<double>(lowest) <= top - static_cast<double>(lowest) ? 0.0 : static_cast<double>(lowest);
    // At least 1, because the labels are cut to whole numbers. Totals from 1000 to a top of 1500
    // start the axis at 1000 with step 100; from 400 to 1000 it starts at 0 with step 200.
    const double yStep = std::max(1.0, NiceStep(std::max(1.0, top - bottom), 5));
    const double yMin = std::floor(bottom / yStep) * yStep;
    // At least one step above yMin, so Y never divides by zero when the total stays flat.
    const double yMax = std::max(yMin + yStep, std::ceil(top / yStep) * yStep);
    auto Y = [&](double v) { return ly + lh - lh * (v - yMin) / (yMax - yMin); };
    // Round 0 is the state before play, at the left edge; the last round falls on the right edge.
    auto X = [&](double round) { return lx + lw * round / std::max(1, played); };
    for (double v = yMin; v <= yMax + 1e-9; v += yStep) {
        svg += Line(lx, Y(v), lx + lw, Y(v), kGrid);
        svg += Text(lx - 8, Y(v) + 4, Grouped(static_cast<long long>(v)), "end", 11, kMuted);
    }
    const double xStep = std::max(1.0, NiceStep(std::max(1, played), 6));
    for (double v = 0; v <= played + 1e-9; v += xStep) {
        svg += Line(X(v), ly + lh, X(v), ly + lh + 4, kInk);
        svg += Text(X(v), ly + lh + 18, Num(v), "middle", 11, kMuted);
    }
    svg += Text(lx + lw / 2, ly + lh + 44, "round", "middle", 12, kMuted);
    for (const RankInfo& r : report.ranks) {
        // Skips thresholds on or under the bottom axis and those above the plot, where Y would
        // give a place outside it.
        if (r.points <= 0 || r.points <= yMin || r.points > yMax) continue;
        const double y = Y(static_cast<double>(r.points));
        svg += Line(lx, y, lx + lw, y, kRankLine, 1, "5,4");
        // The total only grows: a threshold it passed has the line well above it at the right end
        // (or just above, then the name goes under the threshold), one it never reached has the line
        // below it all along. The name goes where the line is not.
        const std::string label = r.name + " (" + Grouped(r.points) + ")";
        // A larger y is lower on the page, so y - finalY is how far above the threshold the line
        // ends. On an axis from 0 to 1500, the 22 pixels below are about 114 points.
        const double finalY = Y(static_cast<double>(report.Total()));
        if (report.Total() < r.points)
            svg += Text(lx + 6, y - 5, label, "start", 11, kRankLine);
        else if (y - finalY > 22)
            svg += Text(lx + lw - 6, y - 5, label, "end", 11, kRankLine);
        else
            svg += Text(lx + lw - 6, y + 15, label, "end", 11, kRankLine);
    }
    // Begins with the start score at round 0, so totals[i] belongs at round i + 1. Without rounds
    // the path is a single move and draws no line.
    std::string path = "M" + Num(X(0)) + "," + Num(Y(static_cast<double>(report.options.startScore)));
    for (int i = 0; i < played; ++i)
        path += " L" + Num(X(i + 1)) + "," + Num(Y(static_cast<double>(report.totals[static_cast<size_t>(i)])));
    svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + kLine +
           "\" stroke-width=\"2.2\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
    // Where each rank was reached.
    for (size_t k = 0; k < report.ranks.size(); ++k) {
        // Counts rounds from 1: a value of 3 is drawn at X(3) with totals[2]. Zero or less gets no
        // marker.
        const int after = s.rankReachedAfter[k];
        if (after <= 0) continue;
        const double cx = X(after), cy = Y(static_cast<double>(report.totals[static_cast<size_t>(after - 1)]));
        svg += "<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"4\" fill=\"#ffffff\" stroke=\"" + kLine +
               "\" stroke-width=\"2\"/>\n";
    }
    // The axes come after the grid, thresholds and score line so that they stay on top.
    svg += Line(lx, ly, lx, ly + lh, kInk);
    svg += Line(lx, ly + lh, lx + lw, ly + lh, kInk);
    svg += Text(lx + lw, ly - 18, "final " + Grouped(report.Total()), "end", 12, kLine, "bold");
    svg += "</svg>\n";
    return svg;
}

}  // namespace Quorvane::Simulate
