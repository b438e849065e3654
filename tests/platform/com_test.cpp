// The object library: per-thread initialisation counts, object creation over the class table,
// the binary layout of interfaces, and the task allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "com.h"
#include "objbase.h"

namespace {

// {6E2B1F50-3C1D-4E0A-9A6B-2D7C5E8F9A01}: a class only these tests register.
LQR_DEFINE_GUID(CLSID_TestCounter, 0x6E2B1F50, 0x3C1D, 0x4E0A, 0x9A, 0x6B, 0x2D, 0x7C, 0x5E, 0x8F, 0x9A, 0x01);
// The interface id differs from the class id only in its first field.
LQR_DEFINE_GUID(IID_ITestCounter, 0x6E2B1F51, 0x3C1D, 0x4E0A, 0x9A, 0x6B, 0x2D, 0x7C, 0x5E, 0x8F, 0x9A, 0x01);

// Adds one method after IUnknown's three, so Next sits fourth in the table of functions.
struct ITestCounter : IUnknown {
  virtual int STDMETHODCALLTYPE Next() = 0;
};

// Incremented and decremented by TestCounter's constructor and destructor. TearDown expects zero,
// which proves every object made was released.
int live_objects = 0;

class TestCounter final : public ITestCounter {
 public:
  TestCounter() { ++live_objects; }
  ~TestCounter() { --live_objects; }
  // Answers IUnknown and ITestCounter with the same pointer and adds a reference. Any other id
  // nulls the out pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_ITestCounter) {
      *ppv = static_cast<ITestCounter*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The object deletes itself when the count reaches zero; the value returned is read before that.
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  int STDMETHODCALLTYPE Next() override { return ++value_; }

 private:
  ULONG refs_ = 0;
  int value_ = 0;
};

// The AddRef before QueryInterface keeps the object alive. The Release after it drops that
// creation reference. On success the caller holds the only reference, and on failure the count
// reaches zero and the object is deleted.
HRESULT create_counter(REFIID riid, void** ppv) {
  auto* object = new TestCounter;
  object->AddRef();
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

class Com : public ::testing::Test {
 protected:
  // Registers the class before CoInitialize, so every test can create it on this thread.
  // TearDown's CoUninitialize balances this call.
  void SetUp() override {
    winapi::register_com_class(CLSID_TestCounter, create_counter);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    EXPECT_EQ(live_objects, 0);
  }
};

TEST_F(Com, InitialisationIsCountedPerThreadAndKeepsItsModel) {
  // Repeat calls with the same model return S_FALSE and are counted.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE), S_FALSE);
  // A different model is refused, and the refusal is not counted, so two CoUninitialize calls
  // balance the two S_FALSE results.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);  // not counted
  int dummy = 0;
  // A non-null reserved argument is rejected.
  EXPECT_EQ(CoInitialize(&dummy), E_INVALIDARG);
  CoUninitialize();
  CoUninitialize();
  EXPECT_TRUE(winapi::com_initialized_on_this_thread());  // the fixture's call still stands

  std::thread other([] {
    // The pointer is aimed at itself and so is non-null. The later null check proves the failing
    // call cleared it.
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    // The new thread has no model yet, so multithreaded is accepted there.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);  // its own model
    CoUninitialize();
    CoUninitialize();  // unbalanced: ignored
    EXPECT_FALSE(winapi::com_initialized_on_this_thread());
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
  });
  other.join();
  EXPECT_TRUE(winapi::com_initialized_on_this_thread());
}

TEST_F(Com, CreationFailuresLeaveNoObjectAndANullPointer) {
  constexpr CLSID CLSID_Unknown = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  struct Row {
    const char* what;
    const CLSID& clsid;
    IUnknown* outer;
    DWORD context;
    const IID& iid;
    HRESULT expected;
  } rows[] = {
      {"unknown class", CLSID_Unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"missing interface", CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IMalloc, E_NOINTERFACE},
      {"local server only", CLSID_TestCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
  };
  // For every failure the out pointer must end null and no object may survive.
  for (const Row& row : rows) {
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(row.clsid, row.outer, row.context, row.iid, &object), row.expected) << row.what;
    EXPECT_EQ(object, nullptr) << row.what;
    EXPECT_EQ(live_objects, 0) << row.what;
  }
  IUnknown* outer = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&outer)),
            S_OK);
  void* object = &object;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  // Releasing to zero shows the refused aggregation kept no reference to outer.
  EXPECT_EQ(outer->Release(), 0u);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
}

// A caller that knows nothing of C++ reaches the object through its table of functions:
// QueryInterface, AddRef, Release, then the interface's own, in declaration order.
TEST_F(Com, ObjectsHaveTheBinaryLayoutOfCom) {
  struct CounterVtbl {
    HRESULT (*QueryInterface)(void* self, const IID* riid, void** ppv);
    ULONG (*AddRef)(void* self);
    ULONG (*Release)(void* self);
    int (*Next)(void* self);
  };
  struct CounterObject {
    const CounterVtbl* lpVtbl;
  };
  void* raw = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter, &raw), S_OK);
  auto* object = static_cast<CounterObject*>(raw);
  // The creation left one reference, so this AddRef returns 2.
  EXPECT_EQ(object->lpVtbl->AddRef(object), 2u);
  EXPECT_EQ(object->lpVtbl->Next(object), 1);
  // The C++ call reaches the same object, so value_ continues from 1 to 2.
  EXPECT_EQ(static_cast<ITestCounter*>(raw)->Next(), 2);
  void* unknown = nullptr;
  // Querying for IUnknown returns the same pointer and adds a third reference, which the three
  // Releases below undo one by one.
  EXPECT_EQ(object->lpVtbl->QueryInterface(object, &IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, raw);
  EXPECT_EQ(object->lpVtbl->QueryInterface(object, &IID_IPersistFile, &unknown), E_NOINTERFACE);
  EXPECT_EQ(object->lpVtbl->Release(object), 2u);
  EXPECT_EQ(object->lpVtbl->Release(object), 1u);
  EXPECT_EQ(live_objects, 1);
  EXPECT_EQ(object->lpVtbl->Release(object), 0u);
}

TEST_F(Com, TaskAllocatorKeepsSizesAndContents) {
  void* empty = CoTaskMemAlloc(0);
  EXPECT_NE(empty, nullptr) << "a zero-size block is still a block";
  CoTaskMemFree(empty);
  char* block = static_cast<char*>(CoTaskMemAlloc(5));
  ASSERT_NE(block, nullptr);
  // The block is aligned for any fundamental type.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
  std::memcpy(block, "abcd", 5);
  // Growing the block keeps its first bytes.
  block = static_cast<char*>(CoTaskMemRealloc(block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "abcd");
  IMalloc* malloc = nullptr;
  ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc), S_OK);
  // GetSize reports the size requested, 4096.
  EXPECT_EQ(malloc->GetSize(block), 4096u);
  malloc->Free(block);  // one allocator behind both faces
  void* other = malloc->Alloc(16);
  CoTaskMemFree(other);
  CoTaskMemFree(nullptr);
  // A size that cannot be met returns null.
  EXPECT_EQ(CoTaskMemAlloc(static_cast<SIZE_T>(-1)), nullptr);
  // An unknown memory context is refused, and the out pointer is set to null.
  EXPECT_EQ(CoGetMalloc(2, &malloc), E_INVALIDARG);
  EXPECT_EQ(malloc, nullptr);
}

}  // namespace
