/*
 * Checks, through the ServerTest fixture, how the server connects to its 16-bit partner. A spoiled
 * partner block, a refusing partner or no partner at all must make creation fail with
 * E_DLL_INIT_FAILED, leave the server unloaded and give back every selector. A good connection
 * must fill the server's own thk_ThunkData32 with the partner's jump table address, even while
 * bridge libraries export blocks of that name, and the detach must restore every byte.
 */
#include "kovocom/driver_bridge.h"

#include <dlfcn.h>

#include <cstring>
#include <functional>

#include "kovocom/server_fixture.h"
#include "platform/modules/module.h"
#include "platform/modules/selector_table.h"
#include "platform/modules/thunk_16to32.h"
#include "platform/modules/thunk_32to16.h"
#include "platform/storage/registry.h"

namespace kovocom {
namespace {

using namespace platform;

using DriverBridgeTest = ServerTest;

TEST_F(DriverBridgeTest, MismatchedOrRefusingPartnersRefuseTheLoad) {
  // Kept so each case can put the partner block back after spoiling it.
  const ThunkData16 good = PartnerBlock();
  struct Case {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"checksum", [] { PartnerBlock().checksum = kThunkScriptChecksum + 1; }},
      {"signature", [] { PartnerBlock().signature[3] = '2'; }},
      {"second signature", [] { PartnerBlock().signature2[0] = 'X'; }},
      {"no entries", [] { PartnerBlock().entryCount = 0; }},
      {"refusal", [] { Partner().SetAcceptConnection(false); }},
  };
  for (const Case& c : cases) {
    // Each case spoils one thing, tries a creation and checks that nothing stayed loaded or
    // mapped, then restores the block and resets the partner.
    c.spoil();
    HRESULT result = S_OK;
    EXPECT_EQ(Create<ICaptureBoard>(IID_ICaptureBoard, &result), nullptr) << c.what;
    EXPECT_EQ(result, E_DLL_INIT_FAILED) << c.what;
    EXPECT_FALSE(ServerLoaded()) << c.what;
    EXPECT_EQ(SelectorsInUse(), selectorsBefore_) << c.what;
    PartnerBlock() = good;
    Partner().Reset();
  }
  // After the cases no attach is counted, and a creation with the restored partner attaches
  // exactly once.
  EXPECT_EQ(Partner().attaches(), 0);
  ICaptureBoard* board = Create<ICaptureBoard>(IID_ICaptureBoard);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(Partner().attaches(), 1);
  board->Release();
}

TEST_F(DriverBridgeTest, MissingPartnerRefusesTheLoad) {
  // A copy of the server in a folder without a partner, a module path
  // without one, and none loaded.
  UnloadPartner();
  std::filesystem::create_directories(dir_ / "lonely");
  std::filesystem::create_directories(dir_ / "empty");
  const std::string copy = (dir_ / "lonely" / "kovocom.so").string();
  std::filesystem::copy_file(KOVOCOM_LIBRARY, copy);
  // An empty folder on the module path, beside a server folder holding no partner, leaves the
  // search nowhere to find one.
  setenv("KOVO_MODULE_PATH", (dir_ / "empty").c_str(), 1);
  // Points the class key of CLSID_KovoComponent at the copy so creation loads it.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT,
                         "CLSID\\{5E2A9C41-7B3D-11CF-A512-00A0C93F6B27}\\InprocServer32", REG_SZ,
                         copy.c_str(), static_cast<uint32_t>(copy.size() + 1)),
            ERROR_SUCCESS);
  HRESULT result = S_OK;
  EXPECT_EQ(Create<ICaptureBoard>(IID_ICaptureBoard, &result), nullptr);
  EXPECT_EQ(result, E_DLL_INIT_FAILED);
  // A direct load of the copy is refused as well, not only creation through the class.
  EXPECT_EQ(CoLoadLibrary(copy.c_str()), nullptr);
}

// A bridge library in the global symbol scope exports a thk_ThunkData32 of
// its own; the server still connects its own block (and the bridge's stays
// untouched).
TEST_F(DriverBridgeTest, ServerConnectsItsOwnBlockWhileABridgeIsGlobal) {
  // RTLD_GLOBAL puts each bridge's thk_ThunkData32 in the global scope before the server loads.
  void* bridges[] = {dlopen(VESKDD_LIBRARY, RTLD_NOW | RTLD_GLOBAL),
                     dlopen(VESKCDDD_LIBRARY, RTLD_NOW | RTLD_GLOBAL)};
  ASSERT_NE(bridges[0], nullptr) << dlerror();
  ASSERT_NE(bridges[1], nullptr) << dlerror();
  ICaptureBoard* board = Create<ICaptureBoard>(IID_ICaptureBoard);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(Partner().attaches(), 1);
  // Each bridge's block keeps a null connected field, so only the server's block was connected.
  for (void* bridge : bridges) {
    const auto* theirs = static_cast<const ThunkData32SL*>(dlsym(bridge, "thk_ThunkData32"));
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(theirs->connected, nullptr);
  }
  board->Release();
  CoFreeUnusedLibraries();
  for (void* bridge : bridges) dlclose(bridge);
}

TEST_F(DriverBridgeTest, ConnectionFillsTheBlockAndDisconnectionRestoresIt) {
  // A load of our own keeps the block readable after the server detaches.
  HINSTANCE held = LoadLibraryA(KOVOCOM_LIBRARY);
  ASSERT_NE(held, nullptr);
  auto* block = static_cast<uint8_t*>(GetProcAddress(held, "thk_ThunkData32"));
  uint8_t image[100];
  std::memcpy(image, block, sizeof image);
  EXPECT_EQ(ConnectedDispatcher(block), nullptr);

  ICaptureBoard* board = Create<ICaptureBoard>(IID_ICaptureBoard);
  ASSERT_NE(board, nullptr);
  EXPECT_NE(ConnectedDispatcher(block), nullptr);
  // Bytes 8 to 11 hold the jump table's 16:16 address, read little-endian.
  const SEGPTR table =
      static_cast<SEGPTR>(block[8] | block[9] << 8 | block[10] << 16 | block[11] << 24);
  EXPECT_EQ(MapSL(table), PartnerBlock().entries);  // the partner's jump table
  // The signatures, checksum, flags, reserved bytes and patch offsets stay as laid out.
  EXPECT_EQ(std::memcmp(block, image, 8), 0);
  EXPECT_EQ(std::memcmp(block + 12, image + 12, 24), 0);
  // No selector is in use beyond those the connection accounts for.
  EXPECT_EQ(SelectorsInUse(), ConnectedSelectors());
  board->Release();

  // Freeing unused libraries unloads the server, whose detach must bring all 100 bytes back to the
  // copied image.
  CoFreeUnusedLibraries();
  EXPECT_EQ(Partner().detaches(), 1);
  EXPECT_EQ(std::memcmp(block, image, sizeof image), 0);
  EXPECT_TRUE(FreeLibrary(held));
}

}  // namespace
}  // namespace kovocom
