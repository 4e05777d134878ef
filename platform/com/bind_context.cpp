// Bind contexts: the objects bound during one binding operation, named
// parameters and the bind options. Creating one needs no apartment.
#include "com_internal.h"
#include "com_object.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

class BindContext final : public kvcom::ComObject<BindContext, IBindCtx> {
public:
    // Bound objects and parameters each hold one reference taken by this context. These are
    // dropped when the last reference to the context goes.
    ~BindContext() override {
        ReleaseBoundObjects();
        for (auto& [key, object] : params_)
            object->Release();
    }
    void* findInterface(REFIID riid) {
        return riid == IID_IUnknown || riid == IID_IBindCtx ? static_cast<IBindCtx*>(this)
                                                            : nullptr;
    }

    // Duplicates are kept. An object registered twice is held twice and needs two
    // RevokeObjectBound calls.
    STDMETHODIMP RegisterObjectBound(IUnknown* object) override {
        if (!object) return E_INVALIDARG;
        try {
            bound_.push_back(object);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // AddRef follows the push, so a failed push leaves the object's count unchanged.
        object->AddRef();
        return S_OK;
    }
    STDMETHODIMP RevokeObjectBound(IUnknown* object) override {
        // Only the first matching entry is removed.
        auto it = std::find(bound_.begin(), bound_.end(), object);
        if (it == bound_.end()) return MK_E_NOTBOUND;
        bound_.erase(it);
        object->Release();
        return S_OK;
    }
    STDMETHODIMP ReleaseBoundObjects() override {
        std::vector<IUnknown*> objects;
        // bound_ is emptied before any Release runs, so an object whose release re-enters this
        // context finds an empty list.
        objects.swap(bound_);
        for (IUnknown* object : objects)
            object->Release();
        return S_OK;
    }
    STDMETHODIMP SetBindOptions(BIND_OPTS* opts) override {
        // Larger structures such as BIND_OPTS2 are accepted, but only their BIND_OPTS part is
        // stored.
        if (!opts || opts->cbStruct < sizeof(BIND_OPTS)) return E_INVALIDARG;
        options_ = *opts;
        options_.cbStruct = sizeof(BIND_OPTS);
        return S_OK;
    }
    STDMETHODIMP GetBindOptions(BIND_OPTS* opts) override {
        // The whole stored BIND_OPTS is copied, so the caller's cbStruct comes back as
        // sizeof(BIND_OPTS).
        if (!opts || opts->cbStruct < sizeof(BIND_OPTS)) return E_INVALIDARG;
        *opts = options_;
        return S_OK;
    }
    STDMETHODIMP GetRunningObjectTable(IRunningObjectTable** rot) override {
        return ::GetRunningObjectTable(0, rot);
    }
    STDMETHODIMP RegisterObjectParam(LPOLESTR key, IUnknown* object) override {
        if (!key || !object) return E_INVALIDARG;
        try {
            // operator[] may insert an empty slot or throw. The new object is AddRef'd before the
            // old one is released, so registering the same object again under its key never drops
            // it to zero.
            IUnknown*& slot = params_[key];
            object->AddRef();
            if (slot) slot->Release();
            slot = object;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    STDMETHODIMP GetObjectParam(LPOLESTR key, IUnknown** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!key) return E_INVALIDARG;
        // Keys compare exactly, so parameter names are case-sensitive here.
        auto it = params_.find(key);
        if (it == params_.end()) return E_FAIL;
        *object = it->second;
        (*object)->AddRef();
        return S_OK;
    }
    // Listing the parameter names is not offered.
    STDMETHODIMP EnumObjectParam(IEnumString** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP RevokeObjectParam(LPOLESTR key) override {
        // A null key is treated as a key that is not present.
        auto it = key ? params_.find(key) : params_.end();
        if (it == params_.end()) return E_FAIL;
        it->second->Release();
        params_.erase(it);
        return S_OK;
    }

private:
    std::vector<IUnknown*> bound_;
    std::map<std::wstring, IUnknown*> params_;
    // The fields are cbStruct, grfFlags, grfMode and dwTickCountDeadline, in that order.
    BIND_OPTS options_{sizeof(BIND_OPTS), 0, STGM_READWRITE, 0};
};

} // namespace

extern "C" HRESULT WINAPI CreateBindCtx(DWORD reserved, LPBC* bc) {
    if (!bc) return E_INVALIDARG;
    *bc = nullptr;
    if (reserved) return E_INVALIDARG;
    *bc = kvcom::makeObject<BindContext>();
    return *bc ? S_OK : E_OUTOFMEMORY;
}
