/*
 * Keeps the list of advised sinks under numeric cookies, and supplies the enumerator that walks a
 * container's connection points. Advise stores one reference per sink, already converted to the
 * outgoing interface, and either Unadvise or the destructor gives it back. The point has no count
 * of its own: holding it keeps the whole container alive. The enumerator, by contrast, is a
 * separate heap object with its own count, and it holds a reference to each point it lists.
 */
#include "connection_point.hpp"

#include <algorithm>
#include <new>
#include <olectl.h>

#include "server_module.hpp"

namespace vandrelcalc::windows {

ConnectionPoint::~ConnectionPoint() {
  for (const auto& entry : sinks_) entry.second->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// Both calls go to the container, so the point must never be deleted through its own Release; it
// goes when the container does.
ULONG ConnectionPoint::AddRef() { return container_.AddRef(); }
ULONG ConnectionPoint::Release() { return container_.Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = sink_iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  container_.AddRef();
  *container = &container_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (sink == nullptr) return E_POINTER;
  IUnknown* held = nullptr;
  // The query yields the reference that the list keeps, and a pointer to the sink_iid_ interface
  // itself. NotifyEach casts the stored pointer straight to that type, so the original sink
  // pointer must not be stored in its place.
  if (FAILED(sink->QueryInterface(sink_iid_, reinterpret_cast<void**>(&held)))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  try {
    sinks_.emplace_back(next_cookie_, held);
  } catch (const std::bad_alloc&) {
    // The entry did not get into the list, so nothing else would release this reference.
    // next_cookie_ has not moved either, and the caller's cookie stays 0.
    held->Release();
    return E_OUTOFMEMORY;
  }
  *cookie = next_cookie_++;
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  const auto found = std::find_if(sinks_.begin(), sinks_.end(),
                                  [cookie](const auto& entry) { return entry.first == cookie; });
  if (found == sinks_.end()) return CONNECT_E_NOCONNECTION;
  // The entry leaves the list before the release, because Release can run the sink's own code,
  // which may call back into this point and must find the list consistent.
  IUnknown* const sink = found->second;
  sinks_.erase(found);
  sink->Release();
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections != nullptr) *connections = nullptr;
  return E_NOTIMPL;
}

namespace {

class ConnectionPointEnumerator final : public IEnumConnectionPoints {
 public:
  ConnectionPointEnumerator(std::vector<IConnectionPoint*> points, std::size_t position) noexcept
      : points_(std::move(points)), position_(position) {
    // Each copy of the list takes its own references, so a clone and its source can be released in
    // either order.
    for (IConnectionPoint* point : points_) point->AddRef();
    CountObject();
  }
  ~ConnectionPointEnumerator() {
    for (IConnectionPoint* point : points_) point->Release();
    UncountObject();
  }
  ConnectionPointEnumerator(const ConnectionPointEnumerator&) = delete;
  ConnectionPointEnumerator& operator=(const ConnectionPointEnumerator&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumConnectionPoints)) {
      *object = static_cast<IEnumConnectionPoints*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
    if (points == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    ULONG given = 0;
    // Each pointer handed out carries a reference for the caller. With 2 points and position_ at
    // 1, a request for 3 gives one pointer, sets fetched to 1 and returns S_FALSE.
    for (; given < count && position_ < points_.size(); ++given, ++position_) {
      points[given] = points_[position_];
      points[given]->AddRef();
    }
    if (fetched != nullptr) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // The step is limited to what is left, so position_ never passes the end and this subtraction
    // cannot wrap. With 2 points left, Skip(5) moves by 2 and returns S_FALSE.
    const std::size_t left = points_.size() - position_;
    position_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  // The copy continues from the current position, not from the start, and begins with one
  // reference that belongs to the caller.
  HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = nullptr;
    try {
      *copy = new ConnectionPointEnumerator(points_, position_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  std::vector<IConnectionPoint*> points_;
  std::size_t position_;
  ULONG references_ = 1;
};

}  // namespace

// The points are copied into the enumerator, so the caller's array need not outlive this call.
HRESULT CreateConnectionPointEnumerator(IConnectionPoint* const* points, std::size_t count,
                                        IEnumConnectionPoints** enumerator) noexcept {
  if (enumerator == nullptr) return E_POINTER;
  *enumerator = nullptr;
  try {
    *enumerator = new ConnectionPointEnumerator({points, points + count}, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace vandrelcalc::windows
