// Measuring the texts of Tessel's window against their controls, with the layout's fonts, and checking on the screen
// that those fonts are the ones the labels are drawn in.
#include "tests/manager_gui/text_fit_checks.h"

#include <string>
#include <vector>

#include "tests/manager_gui/check_log.h"
#include "tests/manager_gui/window_reader.h"

namespace {

// A static control with no alignment style draws its text left-aligned, wrapped at word breaks, tabs expanded.
constexpr UINT kStaticTextFormat = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
// Tessel's owner-drawn buttons draw their text on one line, centred both ways.
constexpr UINT kButtonTextFormat = DT_SINGLELINE | DT_CENTER | DT_VCENTER;

int Scale(int length, int dpi) { return MulDiv(length, dpi, 96); }

// A 32-bit top-down bitmap of the given size with `font` selected, to measure and draw text in.
class TextCanvas {
 public:
  TextCanvas(HFONT font, int width, int height) : width_(width), height_(height) {
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width > 0 ? width : 1;
    format.bmiHeader.biHeight = -(height > 0 ? height : 1);
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &format, DIB_RGB_COLORS, &bits_, nullptr, 0);
    previousBitmap_ = SelectObject(dc_, bitmap_);
    previousFont_ = SelectObject(dc_, font);
  }
  ~TextCanvas() {
    SelectObject(dc_, previousFont_);
    SelectObject(dc_, previousBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  TextCanvas(const TextCanvas&) = delete;
  TextCanvas& operator=(const TextCanvas&) = delete;

  // The box `text` needs when laid out in `width` pixels with `format`.
  SIZE Measure(const std::wstring& text, int width, UINT format) {
    RECT box = {0, 0, width, 0};
    DrawTextW(dc_, text.c_str(), -1, &box, format | DT_CALCRECT);
    return SIZE{box.right, box.bottom};
  }

  int LineHeight() {
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc_, &metrics);
    return metrics.tmHeight;
  }

  // `text` drawn over `background` in `colour` the way a static control draws it, row by row.
  std::vector<COLORREF> Draw(const std::wstring& text, COLORREF background, COLORREF colour) {
    RECT area = {0, 0, width_, height_};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc_, &area, brush);
    DeleteObject(brush);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, colour);
    DrawTextW(dc_, text.c_str(), -1, &area, kStaticTextFormat);
    GdiFlush();
    std::vector<COLORREF> pixels;
    const auto* bgrx = static_cast<const BYTE*>(bits_);
    for (int i = 0; bgrx && i < width_ * height_; ++i)
      pixels.push_back(RGB(bgrx[4 * i + 2], bgrx[4 * i + 1], bgrx[4 * i]));
    return pixels;
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
};

std::wstring SizeText(SIZE size) { return std::to_wstring(size.cx) + L" x " + std::to_wstring(size.cy); }

// A label's text wraps into its width, and the wrapped lines fit its height.
void CheckLabelText(TextCanvas& canvas, const std::wstring& name, const std::wstring& text, SIZE control) {
  const SIZE needed = canvas.Measure(text, control.cx, kStaticTextFormat);
  const int lineHeight = canvas.LineHeight();
  PROBE_CHECK(needed.cx <= control.cx && needed.cy <= control.cy,
              name + L" cannot show " + ToText(text) + L": it needs " + SizeText(needed) + L" (" +
                  std::to_wstring(lineHeight ? needed.cy / lineHeight : 0) + L" line(s) of " +
                  std::to_wstring(lineHeight) + L" px), the control has " + SizeText(control));
}

// The label on the screen is, pixel for pixel, its text drawn in the measuring font: so the measurement was made with
// the font the label really uses (another process's font handle cannot be read).
void CheckLabelFont(HWND window, TextCanvas& canvas, const ExpectedControl& expected, const ControlInfo& actual,
                    COLORREF background, COLORREF colour) {
  const std::vector<COLORREF> drawn = canvas.Draw(actual.text, background, colour);
  size_t differing = 0;
  WaitUntil(
      [&] {
        const std::vector<COLORREF> shown = ScreenPixels(window, actual.rect);
        differing = shown.size() == drawn.size() ? 0 : drawn.size();
        for (size_t i = 0; i < shown.size() && i < drawn.size(); ++i) differing += shown[i] != drawn[i];
        return differing == 0;
      },
      5000);
  PROBE_CHECK(differing == 0, std::wstring(expected.name) + L" is not drawn in the layout's font: " +
                                  std::to_wstring(differing) + L" pixels differ from " + ToText(actual.text) +
                                  L" drawn in it");
}

}  // namespace

HFONT CreateExpectedFont(ExpectedFont font, int dpi) {
  const bool heading = font == ExpectedFont::Heading;
  return CreateFontW(-Scale(heading ? 24 : 16, dpi), 0, 0, 0, heading ? FW_MEDIUM : FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"Microsoft YaHei UI");
}

void CheckTextsFit(HWND window, int dpi, Language language) {
  const std::vector<ControlInfo> children = ReadChildren(window);
  if (children.size() != kExpectedControls.size()) return;  // CheckControls reports the difference
  for (size_t i = 0; i < children.size(); ++i) {
    const ExpectedControl& expected = kExpectedControls[i];
    const ControlInfo& actual = children[i];
    if (expected.kind != ControlKind::Label && expected.kind != ControlKind::OwnerButton) continue;
    const SIZE control = {actual.rect.right - actual.rect.left, actual.rect.bottom - actual.rect.top};
    const std::wstring name = expected.name;
    HFONT font = CreateExpectedFont(expected.font, dpi);
    {
      TextCanvas canvas(font, control.cx, control.cy);
      if (expected.kind == ControlKind::OwnerButton) {
        const SIZE needed = canvas.Measure(actual.text, control.cx, kButtonTextFormat);
        PROBE_CHECK(needed.cx <= control.cx && needed.cy <= control.cy,
                    name + L" cannot show " + ToText(actual.text) + L" on one line: it needs " + SizeText(needed) +
                        L", the button has " + SizeText(control));
      } else {
        const bool statusLine = i == kStatusLine;
        std::vector<std::wstring> texts = {actual.text};
        if (statusLine)
          for (const ExpectedText& message : kStatusMessages) texts.push_back(message.In(language));
        for (const std::wstring& text : texts) CheckLabelText(canvas, name, text, control);
        const bool onSidebar = actual.rect.left < Scale(kExpectedSidebarWidth, dpi);
        CheckLabelFont(window, canvas, expected, actual, onSidebar ? kSidebarColour : kBackgroundColour,
                       statusLine ? kStatusTextColour : kTextColour);
      }
    }
    DeleteObject(font);
  }
}
