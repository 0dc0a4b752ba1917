// A connection point of the control: the sinks that hosts advise for one outgoing
// interface. It lives inside the control object and shares its reference count.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace vandrelcalc::windows {

class ConnectionPoint final : public IConnectionPoint {
 public:
  /// sink_iid is the interface the sinks implement; container owns this point.
  ConnectionPoint(IConnectionPointContainer& container, REFIID sink_iid) noexcept
      : container_(container), sink_iid_(sink_iid) {}
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE
  GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  /// Not offered: the platform lets a connection point decline to enumerate.
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

  const IID& sink_iid() const noexcept { return sink_iid_; }

  /// Calls notify(sink) for each sink advised when the call began, where sink is the
  /// sink's sink_iid interface; a sink may unadvise meanwhile. Returns the first failure,
  /// every sink being called all the same.
  template <typename Sink, typename Notify>
  HRESULT NotifyEach(Notify&& notify);

 private:
  IConnectionPointContainer& container_;
  const IID sink_iid_;
  DWORD next_cookie_ = 1;
  std::vector<std::pair<DWORD, IUnknown*>> sinks_;  // each held, as its sink_iid_ interface
};

template <typename Sink, typename Notify>
HRESULT ConnectionPoint::NotifyEach(Notify&& notify) {
  std::vector<IUnknown*> current;
  current.reserve(sinks_.size());
  for (const auto& entry : sinks_) {
    entry.second->AddRef();
    current.push_back(entry.second);
  }
  HRESULT first_failure = S_OK;
  for (IUnknown* sink : current) {
    const HRESULT result = notify(static_cast<Sink*>(sink));
    if (FAILED(result) && SUCCEEDED(first_failure)) first_failure = result;
    sink->Release();
  }
  return first_failure;
}

/// Enumerates a fixed set of connection points, holding a reference to each.
HRESULT CreateConnectionPointEnumerator(IConnectionPoint* const* points, std::size_t count,
                                        IEnumConnectionPoints** enumerator) noexcept;

}  // namespace vandrelcalc::windows
