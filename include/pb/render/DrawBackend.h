// What turns a recorded DrawList into a picture: the processor's rasteriser (RasterBackend) or
// the graphics card (GlBackend). The renderer holds one, chosen when it is made; both draw the
// same list and look the same.
#pragma once

#include "pb/core/CallTime.h"

namespace pb {

class DrawList;

class DrawBackend {
public:
    // Where the time of the last draw() went, in milliseconds.
    struct Times {
        double drawMs = 0;  // turning the list into pixels (or into batches of vertices)
        double copyMs = 0;  // handing the pixels (or the batches) on: uploads, copies, calls
        CallTime driver;    // of the calling thread, inside the driver's (or SDL's) calls
    };

    virtual ~DrawBackend() = default;

    // "cpu" or "gl".
    virtual const char* name() const = 0;
    // The output changed size (a window); a backend with a fixed target ignores it.
    virtual void setOutputSize(int width, int height) = 0;
    // Draws the whole list over the output. False (after one log line) when the target cannot
    // be written.
    virtual bool draw(const DrawList& list) = 0;
    // Shows the drawn frame (a window); nothing for an offscreen target.
    virtual void present() = 0;

    const Times& lastTimes() const { return times_; }

protected:
    Times times_;
};

}  // namespace pb
