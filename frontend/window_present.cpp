#include "frontend/window_present.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/placement.h"
#include "frontend/window_scale.h"
#include "pc/host.h"

namespace frontend {

namespace {

std::chrono::microseconds present_extra{0};

void after_present() {
  if (present_extra.count() > 0) std::this_thread::sleep_for(present_extra);
}

SDL_Rect sdl(Rect r) { return {r.x, r.y, r.w, r.h}; }

using PicturePtr = std::shared_ptr<const pc::vga::Picture>;

// With a renderer: the picture goes into a texture, one texel a pixel, and
// the renderer enlarges it into the window.
class RendererPresenter final : public Presenter {
 public:
  RendererPresenter(SDL_Renderer* renderer, Scale scale) : renderer(renderer), scale(scale) {
    SDL_RendererInfo info;
    targets =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
  }
  ~RendererPresenter() override {
    if (enlarged != nullptr) SDL_DestroyTexture(enlarged);
    if (texture != nullptr) SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
  }

  PicturePtr show(PicturePtr picture, const std::vector<pc::vga::RowChange>*) override {
    fill_texture(*picture);
    draw();
    return std::exchange(shown, std::move(picture));
  }
  void redraw() override { draw(); }

 private:
  void fill_texture(const pc::vga::Picture& picture);
  void draw();
  SDL_Texture* enlarged_texture(int w, int h);

  SDL_Renderer* renderer;
  Scale scale;
  bool targets = false;             // the renderer draws into textures
  SDL_Texture* texture = nullptr;   // the picture, one texel a pixel
  SDL_Texture* enlarged = nullptr;  // the picture at whole multiples (sharp)
  int texture_w = 0, texture_h = 0, enlarged_w = 0, enlarged_h = 0;
  pc::Frame frame;  // a text screen's pixels
  PicturePtr shown;
};

void RendererPresenter::fill_texture(const pc::vga::Picture& picture) {
  const bool indexed = is_indexed(picture);
  if (!indexed) {
    pc::vga::render(picture, frame);
  } else {
    frame.width = picture.width;
    frame.height = picture.height;
  }
  if (frame.width <= 0 || frame.height <= 0) return;
  if (texture == nullptr || texture_w != frame.width || texture_h != frame.height) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    // The renderer's own pixel format: nothing to convert on the way in.
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                frame.width, frame.height);
    texture_w = texture_h = 0;
    if (texture == nullptr) return;
    texture_w = frame.width;
    texture_h = frame.height;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
  if (indexed) {
    // A colour index a pixel, straight through the colour table.
    uint32_t argb[256];
    for (int i = 0; i < 256; ++i) {
      const uint8_t* c = &picture.rgb[size_t(i) * 3];
      argb[i] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* src = &picture.bytes[size_t(y) * frame.width];
      uint32_t* out =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch);
      for (int x = 0; x < frame.width; ++x) out[x] = argb[src[x]];
    }
  } else {
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* src = &frame.rgb[size_t(y) * frame.width * 3];
      uint32_t* out =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch);
      for (int x = 0; x < frame.width; ++x, src += 3) {
        out[x] = 0xFF000000u | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
      }
    }
  }
  SDL_UnlockTexture(texture);
}

SDL_Texture* RendererPresenter::enlarged_texture(int w, int h) {
  if (enlarged == nullptr || enlarged_w != w || enlarged_h != h) {
    if (enlarged != nullptr) SDL_DestroyTexture(enlarged);
    enlarged =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    enlarged_w = w;
    enlarged_h = h;
    if (enlarged != nullptr) SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
  }
  return enlarged;
}

void RendererPresenter::draw() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  const Placement p =
      texture == nullptr ? Placement{} : place_picture(w, h, texture_w, texture_h, scale);
  if (!p.place.empty()) {
    const SDL_Rect place = sdl(p.place);
    const bool by_steps = p.smooth && (p.kx > 1 || p.ky > 1);
    SDL_SetTextureScaleMode(texture,
                            p.smooth && !by_steps ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_Texture* between =
        by_steps && targets ? enlarged_texture(p.kx * texture_w, p.ky * texture_h) : nullptr;
    // Sharp beyond twice the size: whole multiples into a texture first,
    // then the smooth last fraction from it.
    if (between != nullptr && SDL_SetRenderTarget(renderer, between) == 0) {
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_SetRenderTarget(renderer, nullptr);
      SDL_RenderCopy(renderer, between, nullptr, &place);
    } else {
      SDL_RenderCopy(renderer, texture, nullptr, &place);
    }
  }
  SDL_RenderPresent(renderer);
  after_present();
}

// Without a usable renderer: the picture scaled by the processor into the
// window's surface (or a 32-bit copy of it). The black bars around the
// picture are drawn only when its place or the surface changed; of a
// graphics picture only what differs from the one drawn before is scaled
// again, and only that rectangle goes to the window.
class HandPresenter final : public Presenter {
 public:
  HandPresenter(SDL_Window* window, Scale scale) : window(window), scale(scale) {}
  ~HandPresenter() override {
    if (staging != nullptr) SDL_FreeSurface(staging);
  }

  PicturePtr show(PicturePtr p, const std::vector<pc::vga::RowChange>* changes) override {
    PicturePtr before = std::exchange(picture, std::move(p));
    prepared = false;
    // Of use when the surface shows the picture they are changes from.
    changes_from_drawn = changes != nullptr && drawn_valid && before == drawn &&
                                 picture != nullptr && changes->size() == size_t(picture->height)
                             ? changes
                             : nullptr;
    draw(false);
    changes_from_drawn = nullptr;
    // Held still as the picture drawn before, when this one was not drawn.
    return before == drawn ? nullptr : before;
  }
  void redraw() override { draw(true); }

 private:
  void prepare(const SDL_PixelFormat* pf);
  // Into the surface, and what changed of it to the window; `whole`: all
  // of it to the window.
  void draw(bool whole);

  SDL_Window* window;
  Scale scale;
  PicturePtr picture;  // the one shown
  Scaler scaler;
  uint32_t lut[256] = {};
  pc::Frame frame;                    // a text screen's pixels
  std::vector<uint32_t> text_pixels;  // the same in the surface's format
  bool prepared = false;              // lut or text_pixels is for the picture
  uint32_t prepared_format = 0;       // in this pixel format
  SDL_Surface* staging = nullptr;     // for a surface not of 32-bit pixels
  Rect bars_for;                      // the picture's place when the bars were drawn
  SDL_Surface* bars_on = nullptr;     // and the surface
  int bars_w = 0, bars_h = 0;
  // The graphics picture the surface shows, as scaled by the current plan.
  PicturePtr drawn;
  bool drawn_valid = false;
  // The new picture's rows' changes from `drawn`, while it is drawn.
  const std::vector<pc::vga::RowChange>* changes_from_drawn = nullptr;
};

void HandPresenter::prepare(const SDL_PixelFormat* pf) {
  auto pixel = [pf](const uint8_t* c) {
    return uint32_t(c[0]) << pf->Rshift | uint32_t(c[1]) << pf->Gshift |
           uint32_t(c[2]) << pf->Bshift | pf->Amask;
  };
  if (is_indexed(*picture)) {
    for (int i = 0; i < 256; ++i) lut[i] = pixel(&picture->rgb[size_t(i) * 3]);
  } else {
    pc::vga::render(*picture, frame);
    text_pixels.resize(size_t(frame.width) * frame.height);
    for (size_t i = 0; i < text_pixels.size(); ++i) text_pixels[i] = pixel(&frame.rgb[i * 3]);
  }
  prepared = true;
  prepared_format = pf->format;
}

void HandPresenter::draw(bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
  const int w = surface->w, h = surface->h;
  const SDL_PixelFormat* f = surface->format;
  const bool direct = f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0;
  if (!direct && (staging == nullptr || staging->w != w || staging->h != h)) {
    if (staging != nullptr) SDL_FreeSurface(staging);
    staging = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (staging == nullptr) return;
    bars_on = nullptr;
  }
  Area changed;
  SDL_Surface* into = direct ? surface : staging;
  const bool indexed = picture != nullptr && is_indexed(*picture);
  if (picture != nullptr && (!prepared || prepared_format != into->format->format))
    prepare(into->format);
  const int pw = picture == nullptr ? 0 : indexed ? picture->width : frame.width;
  const int ph = picture == nullptr ? 0 : indexed ? picture->height : frame.height;
  const Placement p = place_picture(w, h, pw, ph, scale);
  const Rect& place = p.place;
  if (bars_on != into || bars_w != w || bars_h != h || !(bars_for == place)) {
    const std::array<Rect, 4> bars = bars_around(w, h, place);
    SDL_Rect rects[4];
    for (int i = 0; i < 4; ++i) rects[i] = sdl(bars[i]);
    SDL_FillRects(into, rects, 4, SDL_MapRGB(into->format, 0, 0, 0));
    drawn_valid = false;
    whole = true;
    bars_on = into;
    bars_w = w;
    bars_h = h;
    bars_for = place;
  }
  if (!place.empty()) {
    if (SDL_MUSTLOCK(into) && SDL_LockSurface(into) != 0) return;
    if (scaler.width() != pw || scaler.height() != ph || scaler.target_width() != place.w ||
        scaler.target_height() != place.h || scaler.smooth() != p.smooth) {
      scaler.plan(pw, ph, place.w, place.h, p.smooth);
      drawn_valid = false;
    }
    uint8_t* at =
        static_cast<uint8_t*>(into->pixels) + size_t(place.y) * into->pitch + size_t(place.x) * 4;
    if (indexed) {
      const bool same_place = drawn_valid && drawn != nullptr && drawn->kind == picture->kind &&
                              drawn->width == pw && drawn->height == ph &&
                              drawn->bytes.size() == picture->bytes.size() &&
                              drawn->rgb == picture->rgb;
      changed = scaler.scale(
          picture->bytes.data(), lut, at, into->pitch, same_place ? drawn->bytes.data() : nullptr,
          same_place && changes_from_drawn != nullptr ? changes_from_drawn->data() : nullptr);
      drawn = picture;
      drawn_valid = true;
    } else {
      changed = scaler.scale(text_pixels.data(), at, into->pitch);
      drawn_valid = false;
    }
    if (SDL_MUSTLOCK(into)) SDL_UnlockSurface(into);
  }
  if (whole) {
    if (!direct) SDL_BlitSurface(staging, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(window);
  } else if (!changed.empty()) {
    SDL_Rect rect = {place.x + changed.x0, place.y + changed.y0, changed.x1 - changed.x0,
                     changed.y1 - changed.y0};
    if (!direct) {
      SDL_Rect to = rect;
      SDL_BlitSurface(staging, &rect, surface, &to);
    }
    SDL_UpdateWindowSurfaceRects(window, &rect, 1);
  }
  after_present();
}

// True when `renderer` is OpenGL carried out by the processor (Mesa's
// llvmpipe or softpipe, as on a virtual X server), unless the user chose the
// renderer with SDL_RENDER_DRIVER.
bool software_opengl(SDL_Renderer* renderer) {
  if (std::getenv("SDL_RENDER_DRIVER") != nullptr) return false;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const unsigned char* name = get_string(0x1F01);  // GL_RENDERER
  if (name == nullptr) return false;
  const std::string text(reinterpret_cast<const char*>(name));
  return text.find("llvmpipe") != std::string::npos || text.find("softpipe") != std::string::npos ||
         text.find("Software") != std::string::npos;
}

// True when `renderer` is SDL's own software renderer and the user did not
// ask for it.
bool software_renderer(SDL_Renderer* renderer) {
  if (std::getenv("SDL_RENDER_DRIVER") != nullptr) return false;
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && std::strcmp(info.name, "software") == 0;
}

// True when the window is on an X server that offers no direct rendering
// (no DRI3, DRI2 or NVIDIA's GLX), as a virtual or remote one: OpenGL there
// is carried out by the processor, and loading it alone costs tens of
// megabytes. Unless the user chose a renderer with SDL_RENDER_DRIVER.
bool no_gpu_for(SDL_Window* window) {
  if (std::getenv("SDL_RENDER_DRIVER") != nullptr) return false;
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
  for (const char* direct : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(wm.info.x11.display, direct, &opcode, &event, &error)) return false;
  }
  return true;
}

}  // namespace

bool is_indexed(const pc::vga::Picture& picture) {
  return picture.kind == pc::vga::ScreenKind::graphics &&
         picture.bytes.size() == size_t(picture.width) * picture.height;
}

void slow_presents_for_tests(std::chrono::microseconds extra) { present_extra = extra; }

std::unique_ptr<Presenter> make_presenter(SDL_Window* window, Scale scale, std::string& error) {
  SDL_Renderer* renderer = no_gpu_for(window) ? nullptr : SDL_CreateRenderer(window, -1, 0);
  if (renderer != nullptr && (software_opengl(renderer) || software_renderer(renderer))) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
  }
  if (renderer == nullptr) {
    if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      SDL_UpdateWindowSurface(window);
      return std::make_unique<HandPresenter>(window, scale);
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<RendererPresenter>(renderer, scale);
}

}  // namespace frontend
