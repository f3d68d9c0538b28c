#pragma once
// A change of screen as the window shows it, frame by frame: each frame is
// made of the picture at rest before the change and the one at rest after
// it, one of them still and the other shifted right by some offset over it,
// as a screen slides in from the right over another (a push, a logout) or
// out to the right off the one under it (a pop), or shifted down, as a
// presented screen slides up from the bottom and back down. A frame that
// no offset makes shows something neither screen showed: a page cleared, a
// loading text, a bar that was not there.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace windowtest {

// The window's pixels (0xRRGGBB), row after row.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const Picture&) const = default;
};

// Written as a PNG file; false when it could not be.
bool writePicture(const Picture& picture, const std::string& path);
// The share of the frame's pixels that are the picture's (as a drawing
// again gives them), 0 to 1: how much of a screen coming shows.
double shareAlike(const Picture& frame, const Picture& picture);

class TwoPictures {
public:
    // Which picture moves: the one after comes in over the one before, or
    // the one before goes out over the one after.
    enum class Moving { After, Before };
    // The edge the moving picture comes in from and goes out by.
    enum class Edge { Right, Bottom };
    // Rows of the window, in its pixels, that no comparison looks at.
    struct Rows {
        int top = 0, bottom = 0;
    };

    TwoPictures(Picture before, Picture after, Moving moving, std::vector<Rows> leftOut, Edge edge = Edge::Right);
    TwoPictures(const TwoPictures&) = delete;
    TwoPictures& operator=(const TwoPictures&) = delete;

    // How far the moving picture lies from its place in the frame, in whole
    // pixels (its width or height: not yet in; 0: all in); nullopt when no
    // offset makes the frame of the two pictures.
    std::optional<int> split(const Picture& frame) const;
    // Where the frame departs from the two pictures, for a person to look:
    // how many columns from the left (rows from the top) are the still
    // picture's, and the first pixel the moving one does not make there.
    std::string misfit(const Picture& frame) const;
    // The frame is neither picture: the change was under way.
    bool between(const Picture& frame) const;

private:
    bool looked(int row) const;
    // The frame's pixels right of (below) the offset are the moving
    // picture's, shifted by the offset (a screen slides on whole pixels),
    // but for rows both pictures show alike (a bar over both screens), which
    // stay; shifted down, the moving picture's rows start below the rows
    // left out at its top.
    bool movingFits(const Picture& frame, int offset) const { return !firstMisfit(frame, offset); }
    // The first pixel (x, y) that does not fit, nullopt when none.
    std::optional<std::pair<int, int>> firstMisfit(const Picture& frame, int offset) const;
    // The frame's columns from the left (rows from the top) that are the
    // still picture's.
    int stillLines(const Picture& frame) const;
    // The rows at the top no comparison looks at: a bar over both screens
    // (the status bar), under which a screen slides up.
    int barRows() const;
    // The largest offset the frame may be made with.
    int widestOffset(const Picture& frame) const;
    bool same(const Picture& frame, const Picture& picture) const;

    Picture before_, after_;
    const Picture& still_;
    const Picture& moving_;
    std::vector<Rows> leftOut_;
    Edge edge_;
    std::vector<bool> shared_;  // by row: alike in both pictures
};

}  // namespace windowtest
