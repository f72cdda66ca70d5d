// Writes the seed records of the DEVMODE fuzz target of one character build
// (built as make_devmode_seeds_a and make_devmode_seeds_w) into a folder:
// whole records of the current layout, with a standard form, a custom paper
// and landscape, each older private layout, and records without a private
// part of ours.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/system/paper/Xdm.h"
#include "support/system/paper/XdmLayouts.h"

namespace {

#ifdef UNICODE
constexpr const char* kBuild = "w";
#else
constexpr const char* kBuild = "a";
#endif

void Write(const std::string& folder, const std::string& name, const std::vector<BYTE>& bytes) {
  std::ofstream out(folder + "/" + kBuild + "-" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<BYTE> BytesOf(const XDM& xdm) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&xdm);
  return std::vector<BYTE>(p, p + sizeof xdm);
}

// The public part of `xdm` followed by an older private part of `version`,
// with the fields that every layout has set.
template <typename Layout>
std::vector<BYTE> OlderRecord(const XDM& xdm, WORD version) {
  Layout layout;
  std::memset(&layout, 0, sizeof layout);
  layout.XdmSignature = kXdmSignature;
  layout.XdmLayoutVersion = version;
  layout.XdmPrivateMask = XDMF_DEFAULTS;
  layout.Resolution = 600;
  layout.MarginLeft = 250;
  layout.MarginTop = 500;
  layout.MarginRight = 250;
  layout.MarginBottom = 500;
  layout.DefaultFont[0] = 'A';
  DEVMODE dm = xdm.dm;
  dm.dmDriverExtra = sizeof layout;
  std::vector<BYTE> bytes(sizeof dm + sizeof layout);
  std::memcpy(bytes.data(), &dm, sizeof dm);
  std::memcpy(bytes.data() + sizeof dm, &layout, sizeof layout);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_devmode_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  XDM xdm;
  InitDefaultDevMode(TEXT("\\\\server\\Vellum PDF"), xdm);
  Write(folder, "default.dm", BytesOf(xdm));

  XDM custom = xdm;
  custom.dm.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION;
  custom.dm.dmPaperSize = DMPAPER_USER + 1;
  custom.dm.dmPaperWidth = 2480;
  custom.dm.dmPaperLength = 3508;
  custom.dm.dmOrientation = DMORIENT_LANDSCAPE;
  custom.priv.Resolution = 300;
  Write(folder, "custom-landscape.dm", BytesOf(custom));

  XDM a3 = xdm;
  a3.dm.dmPaperSize = DMPAPER_A3;
  a3.priv.Resolution = 1200;
  a3.priv.MarginRight = 1000;
  SetFormNameFromPaperSize(a3);
  Write(folder, "a3.dm", BytesOf(a3));

#ifdef UNICODE
  Write(folder, "v0.dm", OlderRecord<XdmPrivateV0W>(xdm, 0));
  Write(folder, "v1.dm", OlderRecord<XdmPrivateV1W>(xdm, 1));
  Write(folder, "v2.dm", OlderRecord<XdmPrivateV2W>(xdm, 2));
#else
  Write(folder, "v0.dm", OlderRecord<XdmPrivateV0>(xdm, 0));
  Write(folder, "v1.dm", OlderRecord<XdmPrivateV1>(xdm, 1));
  Write(folder, "v2.dm", OlderRecord<XdmPrivateV2>(xdm, 2));
#endif
  Write(folder, "v3.dm", OlderRecord<XdmPrivateV3>(xdm, 3));
  Write(folder, "v3-wide.dm", OlderRecord<XdmPrivateV3W>(xdm, 3));
  Write(folder, "v4.dm", OlderRecord<XdmPrivateV3>(xdm, 4));

  std::vector<BYTE> publicOnly = BytesOf(xdm);
  publicOnly.resize(sizeof(DEVMODE));
  const WORD noExtra = 0;
  std::memcpy(publicOnly.data() + offsetof(DEVMODE, dmDriverExtra), &noExtra, sizeof noExtra);
  Write(folder, "public-only.dm", publicOnly);

  std::vector<BYTE> foreign = BytesOf(xdm);
  std::memset(foreign.data() + sizeof(DEVMODE), 0x5A, sizeof(XdmPrivate));
  Write(folder, "foreign-private.dm", foreign);
  return 0;
}
