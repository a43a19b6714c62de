// The surface's side of the hand-over (see hand_over.h): the window's calls answered at a
// drawing call, the pictures offered, and the presenter's take.
#include "platform/screen/surface.h"

namespace screen {

void Surface::answer_calls(unsigned calls) const {
    if (calls & SurfaceHandOver::PICTURE) offer_picture();
    if (calls & SurfaceHandOver::PAUSE) {
        take_pause();
        hand_over_.begin_drawing();  // the drawing call goes on
    }
}

void Surface::take_pause() const {
    if (!hand_over_.take_pause_call() || !pause_wait_) return;
    // Suspended where it stands, with the surface free for the window meanwhile.
    hand_over_.hand_over();
    pause_wait_();
}

void Surface::copy_picture(Pixels& pixels, std::array<Rgb, ATTRIBUTE_COUNT>& palette) const {
    flush_all();
    pixels = pixels_;
    palette = palette_.entries();
}

void Surface::offer_picture() const {
    const uint64_t now = generation_.load(std::memory_order_relaxed);
    hand_over_.offer([&] {
        // Unless the offered picture is still the newest.
        if (offered_.generation != now) {
            copy_picture(*offered_.pixels, offered_.palette);
            offered_.generation = now;
        }
        if (while_offering) while_offering();
    });
}

bool Surface::take_picture(std::unique_ptr<Pixels>& pixels,
                           std::array<Rgb, ATTRIBUTE_COUNT>& palette,
                           uint64_t& generation) const {
    // Cheap without the surface: the generation only says whether a copy is worth taking.
    if (generation_.load(std::memory_order_relaxed) == generation) return false;
    if (hand_over_.try_live_copy()) {
        const uint64_t now = generation_.load(std::memory_order_relaxed);
        const bool newer = now != generation;
        if (newer) {
            copy_picture(*pixels, palette);
            generation = now;
        }
        hand_over_.end_live_copy();
        return newer;
    }
    // The routine keeps the surface: the last picture it offered, if newer than ours, and a
    // request for the next. Generations only grow, so an older offer is one already shown.
    bool newer = false;
    if (hand_over_.try_offered_copy()) {
        if (offered_.generation > generation) {
            std::swap(pixels, offered_.pixels);
            palette = offered_.palette;
            generation = offered_.generation;
            offered_.generation = 0;
            newer = true;
        }
        hand_over_.end_offered_copy();
    }
    if (generation_.load(std::memory_order_relaxed) != generation) hand_over_.ask();
    return newer;
}

}  // namespace screen
