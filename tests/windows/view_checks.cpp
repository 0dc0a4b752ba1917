// The control as a visual container sees it: its face drawn into a DIB section and compared
// pixel by pixel with resources/face.bmp, its extent, in-place activation through a client
// site of the client's own, the owner of its boxes in that site, IOleControl and its class
// information.
#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>
#include <olectl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.hpp"
#include "com_client.hpp"
#include "expected_identity.hpp"
#include "sections.hpp"
#include "vandrelcalc_windows.h"

namespace client {

namespace {

// A 24-bit picture as rows of 0xRRGGBB, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  // Row by row from the top. Empty pixels tell a caller that the picture could not be read, even
  // where width and height are already set.
  std::vector<std::uint32_t> pixels;
  // In a picture 44 wide, (2, 1) is element 1 * 44 + 2 = 46. There is no range check, so x and y
  // must lie inside the picture.
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// resources/face.bmp, read on its own from the source tree: the picture the server carries
// must be this one.
Picture ReadFacePicture() {
  Picture picture;
  HANDLE file = CreateFileW(VANDRELCALC_FACE_BITMAP_PATH, GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  CHECK(file != INVALID_HANDLE_VALUE);
  if (file == INVALID_HANDLE_VALUE) return picture;
  std::vector<std::uint8_t> bytes(GetFileSize(file, nullptr));
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  CHECK(read >= sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
  if (read < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return picture;
  BITMAPFILEHEADER file_header{};
  BITMAPINFOHEADER info{};
  // The headers are copied out and not read in place: the file header is 14 bytes long, so the
  // info header begins at an offset that is not aligned for its 32-bit fields.
  std::memcpy(&file_header, bytes.data(), sizeof file_header);
  std::memcpy(&info, bytes.data() + sizeof file_header, sizeof info);
  CHECK_EQ(info.biBitCount, 24);
  CHECK_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
  // A positive height means rows stored from the bottom up, which the row arithmetic below depends
  // on; a top-down file would come out upside down.
  if (info.biBitCount != 24 || info.biHeight <= 0) return picture;
  picture.width = info.biWidth;
  picture.height = info.biHeight;
  // Bitmap rows are padded to a multiple of four bytes. A width of 44 gives 132 bytes, which needs
  // no padding; a width of 45 gives 135, rounded up to 136.
  const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
  // All rows must fit behind the pixel offset before any is read. On failure the size is already
  // set but pixels stays empty.
  CHECK(file_header.bfOffBits + stride * picture.height <= bytes.size());
  if (file_header.bfOffBits + stride * picture.height > bytes.size()) return picture;
  for (int y = 0; y < picture.height; ++y) {
    // Stored bottom row first.
    const std::uint8_t* row =
        bytes.data() + file_header.bfOffBits + stride * (picture.height - 1 - y);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* pixel = row + 3 * x;
      // The file stores blue, green, red. The bytes 56 34 12 become 0x123456, the layout
      // Canvas::At returns.
      picture.pixels.push_back((std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[1]} << 8) |
                               pixel[0]);
    }
  }
  return picture;
}

// A top-down 32-bit DIB section selected into a memory DC, filled with one colour.
class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t fill) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, so that row y starts at y * width in bits_, as
    // At and the fill loop assume.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    context_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(context_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<std::uint32_t*>(bits);
    if (context_ != nullptr && bitmap_ != nullptr) {
      // The bitmap that came with the DC is kept for the destructor. A non-null previous_ also
      // serves as the sign that the canvas can be used.
      previous_ = SelectObject(context_, bitmap_);
      for (int i = 0; i < width * height; ++i) bits_[i] = fill;
    }
  }
  // The order matters: GDI does not delete a bitmap while it is selected into a DC, so the former
  // one is put back first, then the bitmap and the DC are deleted.
  ~Canvas() {
    if (previous_ != nullptr) SelectObject(context_, previous_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (context_ != nullptr) DeleteDC(context_);
  }
  // A copy would delete the same bitmap and DC a second time.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Must be true before At is called, which reads through bits_ without a test.
  bool ready() const { return previous_ != nullptr; }
  HDC context() const { return context_; }
  std::uint32_t At(int x, int y) {
    // GDI may batch its drawing calls. Without the flush, reading the memory directly could miss a
    // draw that has already returned.
    GdiFlush();
    // The top byte of a 32-bit pixel is no part of the colour and GDI may change it, so it is
    // masked off before any comparison.
    return bits_[y * width_ + x] & 0xFFFFFF;
  }

 private:
  int width_;
  int height_;
  HDC context_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

// Draws the whole object (index -1) with no target device. The HRESULT is passed on unchanged, so
// callers can check refusals as well as successes.
HRESULT DrawInto(IViewObject2* view, HDC context, RECTL bounds, DWORD aspect = DVASPECT_CONTENT) {
  return view->Draw(aspect, -1, nullptr, nullptr, nullptr, context, &bounds, nullptr, nullptr, 0);
}

// Counts the canvas pixels that differ from what was expected: the face scaled by scale at
// (left, top), and the fill everywhere else.
int Mismatches(Canvas& canvas, int size, const Picture& face, int left, int top, int scale,
               std::uint32_t fill) {
  int wrong = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Right and bottom edges are exclusive: a face 44 wide at left 7 and scale 1 covers columns
      // 7 to 50.
      const bool inside =
          x >= left && y >= top && x < left + face.width * scale && y < top + face.height * scale;
      // The integer division maps each block of scale by scale canvas pixels to one face pixel.
      // With left 5, top 3 and scale 2, both (7, 5) and (8, 6) map to face pixel (1, 1).
      const std::uint32_t expected = inside ? face.At((x - left) / scale, (y - top) / scale) : fill;
      if (canvas.At(x, y) != expected) {
        // Only the first difference is printed; the rest are just counted, so a wholly wrong
        // drawing does not flood the output.
        if (wrong == 0) {
          std::printf("  first differing pixel (%d, %d): %06X, expected %06X\n", x, y,
                      static_cast<unsigned>(canvas.At(x, y)), static_cast<unsigned>(expected));
        }
        ++wrong;
      }
    }
  }
  return wrong;
}

constexpr std::uint32_t FILL = 0xFF00FF;  // in neither picture

void CheckFace() {
  ComPtr<IDispatch> control = CreateControl();
  ComPtr<IViewObject2> view;
  if (!control) return;
  CHECK_OK(control.As(IID_IViewObject2, view));
  ComPtr<IViewObject> plain_view;
  CHECK_OK(control.As(IID_IViewObject, plain_view));
  if (!view) return;

  SIZEL extent{};
  CHECK_OK(view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &extent));
  CHECK_EQ(extent.cx, CONTROL_EXTENT_HIMETRIC);
  CHECK_EQ(extent.cy, CONTROL_EXTENT_HIMETRIC);
  // Only the content aspect has an extent; the icon aspect must be refused with the specific
  // error.
  CHECK_HR(view->GetExtent(DVASPECT_ICON, -1, nullptr, &extent), DV_E_DVASPECT);

  const Picture face = ReadFacePicture();
  CHECK_EQ(face.width, 44);
  CHECK_EQ(face.height, 44);
  // Without the reference pixels there is nothing to compare, and Picture::At would read outside
  // an empty vector.
  if (face.pixels.empty()) return;

  // At its own size, where the container asks: in the corner, then inside a margin.
  struct Placement {
    int canvas;
    int left;
    int top;
    int scale;
  };
  for (const Placement placed :
       {Placement{44, 0, 0, 1}, Placement{60, 7, 9, 1}, Placement{100, 5, 3, 2}}) {
    // A fresh canvas for each placement, so the margin holds nothing but the fill and any painting
    // outside the bounds shows up as a mismatch.
    Canvas canvas(placed.canvas, placed.canvas, FILL);
    CHECK(canvas.ready());
    if (!canvas.ready()) continue;
    // The third placement doubles the face: from (5, 3) to (5 + 88, 3 + 88) = (93, 91), still
    // inside its canvas of 100.
    const RECTL bounds{placed.left, placed.top, placed.left + face.width * placed.scale,
                       placed.top + face.height * placed.scale};
    CHECK_OK(DrawInto(view.get(), canvas.context(), bounds));
    CHECK_EQ(Mismatches(canvas, placed.canvas, face, placed.left, placed.top, placed.scale, FILL),
             0);
  }

  Canvas canvas(44, 44, FILL);
  CHECK_HR(DrawInto(view.get(), canvas.context(), RECTL{0, 0, 44, 44}, DVASPECT_ICON),
           DV_E_DVASPECT);
  // Calls Draw directly, because DrawInto always passes the address of a rectangle and could not
  // test null bounds.
  CHECK_HR(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.context(), nullptr,
                      nullptr, nullptr, 0),
           E_INVALIDARG);
  CHECK_EQ(canvas.At(0, 0), FILL);  // a refused draw paints nothing
}

// A client site with in-place support that records the calls the control makes on it.
class InPlaceSite final : public IOleClientSite, public IOleInPlaceSite {
 public:
  // The recorded calls by name, in the order they came. The tests compare the whole list, so an
  // extra, missing or misplaced call fails.
  std::vector<std::string> calls;
  // What CanInPlaceActivate answers; S_FALSE turns this into a site that declines.
  HRESULT can_activate = S_OK;
  // What GetWindow hands out. While it is null, GetWindow fails with E_FAIL.
  HWND window = nullptr;

  // Both bases derive from IUnknown, so the cast has to name one of them. IUnknown is answered
  // with the IOleClientSite half, which gives the site a single identity. No AddRef is made, since
  // the counts below are constants.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite)) {
      *object = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite)) {
      *object = static_cast<IOleInPlaceSite*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the client's stack
  // No count is kept, so a Release never destroys the site. The tests in turn detach it with
  // SetClientSite before it goes out of scope.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
    *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    *out = window;
    return window != nullptr ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // Recorded before answering, so a refusal leaves its trace in calls too.
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override {
    calls.emplace_back("CanInPlaceActivate");
    return can_activate;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    calls.emplace_back("OnInPlaceActivate");
    return S_OK;
  }
  // Recorded although no expected list contains it: a control that went on to UI activation would
  // fail the comparison.
  HRESULT STDMETHODCALLTYPE OnUIActivate() override {
    calls.emplace_back("OnUIActivate");
    return S_OK;
  }
  // Offers no frame and no document window, and clears both pointers before failing so that the
  // caller is not left with stray values.
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                             IOleInPlaceUIWindow** document, LPRECT, LPRECT,
                                             LPOLEINPLACEFRAMEINFO) override {
    *frame = nullptr;
    *document = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    calls.emplace_back("OnInPlaceDeactivate");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
};

using Calls = std::vector<std::string>;

// Follows the activation state through the calls the site receives: activating, repeating a verb,
// deactivating twice, closing, changing sites and being declined. The one control is used
// throughout, so each step starts from the state the step before left.
void CheckInPlaceActivation() {
  ComPtr<IDispatch> control = CreateControl();
  ComPtr<IOleObject> object;
  ComPtr<IOleInPlaceObject> in_place;
  ComPtr<IOleWindow> window;
  if (!control) return;
  CHECK_OK(control.As(IID_IOleObject, object));
  CHECK_OK(control.As(IID_IOleInPlaceObject, in_place));
  CHECK_OK(control.As(IID_IOleWindow, window));
  if (!object || !in_place) return;

  InPlaceSite site;
  CHECK_OK(object->SetClientSite(&site));
  const RECT position{0, 0, 44, 44};
  // Each in-place and show verb activates in place once; the site is asked first.
  for (const LONG verb :
       {OLEIVERB_INPLACEACTIVATE, OLEIVERB_UIACTIVATE, OLEIVERB_SHOW, OLEIVERB_PRIMARY}) {
    // Starts the list afresh, so each verb is judged by its own calls.
    site.calls.clear();
    CHECK_OK(object->DoVerb(verb, nullptr, &site, 0, nullptr, &position));
    // The inner parentheses keep the commas of the braced list from being taken as separators of
    // macro arguments.
    CHECK((site.calls == Calls{"CanInPlaceActivate", "OnInPlaceActivate"}));
    CHECK_OK(object->DoVerb(verb, nullptr, &site, 0, nullptr, &position));  // already active
    // The same list as before: the repeated verb succeeded without asking or notifying the site
    // again.
    CHECK((site.calls == Calls{"CanInPlaceActivate", "OnInPlaceActivate"}));
    // A value that is not null, so the check below proves that GetWindow cleared it even though it
    // failed.
    HWND own = reinterpret_cast<HWND>(1);
    CHECK_HR(in_place->GetWindow(&own), E_FAIL);  // no window of its own
    CHECK(own == nullptr);
    CHECK_OK(in_place->SetObjectRects(&position, &position));
    CHECK_OK(in_place->UIDeactivate());
    CHECK_OK(in_place->InPlaceDeactivate());
    CHECK_OK(in_place->InPlaceDeactivate());  // no longer active: the site hears it once
    CHECK((site.calls == Calls{"CanInPlaceActivate", "OnInPlaceActivate", "OnInPlaceDeactivate"}));
  }
  // Hiding is accepted while the control is inactive, whereas opening in a window of its own is
  // not implemented.
  CHECK_OK(object->DoVerb(OLEIVERB_HIDE, nullptr, &site, 0, nullptr, &position));
  CHECK_HR(object->DoVerb(OLEIVERB_OPEN, nullptr, &site, 0, nullptr, &position), E_NOTIMPL);
  CHECK_HR(in_place->ReactivateAndUndo(), INPLACE_E_NOTUNDOABLE);

  // Closing, or a new client site, ends an activation.
  site.calls.clear();
  CHECK_OK(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, nullptr, &position));
  CHECK_OK(object->Close(OLECLOSE_NOSAVE));
  // Activating again after Close shows that a closed control remains usable with the same site.
  // The list is not cleared in between, so the two activations are expected as two runs of three
  // calls.
  CHECK_OK(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, nullptr, &position));
  CHECK_OK(object->SetClientSite(nullptr));
  CHECK((site.calls == Calls{"CanInPlaceActivate", "OnInPlaceActivate", "OnInPlaceDeactivate",
                             "CanInPlaceActivate", "OnInPlaceActivate", "OnInPlaceDeactivate"}));

  // A site that declines keeps the control inactive; the verb still succeeds.
  InPlaceSite declining;
  // S_FALSE is a success code, so the control has to compare the answer with S_OK; a SUCCEEDED
  // test would take the refusal for consent.
  declining.can_activate = S_FALSE;
  CHECK_OK(object->SetClientSite(&declining));
  CHECK_OK(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &declining, 0, nullptr, &position));
  // Deactivating what was never active succeeds, and the list below shows that the site is not
  // notified of it.
  CHECK_OK(in_place->InPlaceDeactivate());
  CHECK((declining.calls == Calls{"CanInPlaceActivate"}));
  CHECK_OK(object->SetClientSite(nullptr));
}

// Globals, because the hook is a plain function pointer with no room for a context argument.
HWND shown_owner = nullptr;
UINT shown_type = 0;
// Has the parameters of MessageBoxW and answers as if the user had pressed OK, so the test never
// waits for a dialog.
int WINAPI RecordOwner(HWND owner, LPCWSTR, LPCWSTR, UINT type) {
  shown_owner = owner;
  shown_type = type;
  return IDOK;
}

void CheckBoxOwner() {
  ComPtr<IDispatch> control = CreateControl();
  ComPtr<IOleObject> object;
  if (!control) return;
  CHECK_OK(control.As(IID_IOleObject, object));
  // Finds the module only if it is already loaded, which is why the control is created first.
  HMODULE server = GetModuleHandleW(L"VandrelCalc.dll");
  // The type comes from the header's declaration, which keeps the call in step with it. The cast
  // through void* avoids the warning some compilers give when one function pointer type is cast to
  // another.
  auto set_hook = reinterpret_cast<decltype(&VandrelCalcSetMessageBoxHook)>(
      reinterpret_cast<void*>(GetProcAddress(server, "VandrelCalcSetMessageBoxHook")));
  CHECK(set_hook != nullptr);
  if (!object || set_hook == nullptr) return;

  // The box belongs to the window the in-place site names (never dereferenced here: the
  // recorder stands in for the box).
  InPlaceSite site;
  site.window = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x4242));
  CHECK_OK(object->SetClientSite(&site));
  set_hook(&RecordOwner);
  CHECK_OK(Invoke(control.get(), ID_SHOW_ABOUT, DISPATCH_METHOD, {}));
  // The hook is removed before the results are checked, so later boxes no longer reach the
  // recorder.
  set_hook(nullptr);
  CHECK(shown_owner == site.window);
  CHECK_EQ(shown_type & MB_MODEMASK, 0U);  // modal to its owner, not to the whole thread
  CHECK_OK(object->SetClientSite(nullptr));
}

void CheckControlAndClassInfo() {
  ComPtr<IDispatch> control = CreateControl();
  ComPtr<IOleControl> ole_control;
  ComPtr<IProvideClassInfo2> class_info;
  ComPtr<IProvideClassInfo> plain_class_info;
  if (!control) return;
  CHECK_OK(control.As(IID_IOleControl, ole_control));
  CHECK_OK(control.As(IID_IProvideClassInfo2, class_info));
  CHECK_OK(control.As(IID_IProvideClassInfo, plain_class_info));

  if (ole_control) {
    CONTROLINFO info{};
    info.cb = sizeof info;
    // Preset to a value other than 0, so the check below proves that the control filled the field
    // in.
    info.cAccel = 7;
    CHECK_OK(ole_control->GetControlInfo(&info));
    CHECK_EQ(info.cAccel, 0);
    CHECK(info.hAccel == nullptr);
    CHECK_EQ(info.dwFlags, 0UL);
    // This control has no client site here, so the notification must succeed even though there are
    // no ambient properties to ask for.
    CHECK_OK(ole_control->OnAmbientPropertyChange(DISPID_AMBIENT_USERMODE));
    CHECK_OK(ole_control->FreezeEvents(TRUE));
    CHECK_OK(ole_control->FreezeEvents(FALSE));
  }
  if (class_info) {
    ComPtr<ITypeInfo> coclass;
    CHECK_OK(class_info->GetClassInfo(coclass.put()));
    if (coclass) {
      // Obtained from the ITypeInfo and given back to the same one, after the last field has been
      // read.
      TYPEATTR* attributes = nullptr;
      CHECK_OK(coclass->GetTypeAttr(&attributes));
      if (attributes != nullptr) {
        CHECK_EQ(attributes->typekind, TKIND_COCLASS);
        CHECK(IsEqualGUID(attributes->guid, GuidOf(CLASS_GUID)));
        coclass->ReleaseTypeAttr(attributes);
      }
    }
    GUID source{};
    CHECK_OK(class_info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source));
    CHECK(IsEqualGUID(source, GuidOf(EVENT_INTERFACE_GUID)));
    // The default source interface is the kind asked for above; the next value is not a known kind
    // and must be refused.
    CHECK_HR(class_info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID + 1, &source), E_INVALIDARG);
  }
}

}  // namespace

// Each check creates a control of its own, so no client site or activation carries over from one
// to the next.
void ViewSection() {
  CheckFace();
  CheckInPlaceActivation();
  CheckBoxOwner();
  CheckControlAndClassInfo();
}

}  // namespace client
