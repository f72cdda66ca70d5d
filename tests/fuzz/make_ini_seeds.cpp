// Writes the seeds of the INI-file fuzz target into a folder: files with
// sections, entries, comments, quoted values, names that differ in case,
// blank lines and both line ends.
#include <cstdio>
#include <fstream>
#include <string>

namespace {

void Write(const std::string& folder, const std::string& name, const std::string& text) {
  std::ofstream(folder + "/" + name, std::ios::binary) << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_ini_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  Write(folder, "win.ini",
        "; the profile of a machine\r\n"
        "[windows]\r\n"
        "device=Vellum PDF,vqxpdrv,LPT1:\r\n"
        "load=\r\n"
        "\r\n"
        "[Devices]\r\n"
        "Vellum PDF=vqxpdrv,LPT1:\r\n"
        "[PrinterPorts]\r\n"
        "Vellum PDF=vqxpdrv,LPT1:,15,45\r\n");
  Write(folder, "settings.ini",
        "[Options]\n"
        "  Units = 2  \n"
        "Name=\"quoted value\"\n"
        "Other='single'\n"
        "Count=-42x\n"
        "flag\n"
        "[ options ]  trailing text\n"
        "UNITS=1\n"
        "[Empty]\n"
        "\n"
        "[Last]\n"
        "key=no line end");
  Write(folder, "wininit.ini",
        "[rename]\r\n"
        "NUL=C:\\WINDOWS\\TEMP\\OLD.TMP\r\n"
        "C:\\WINDOWS\\SYSTEM\\VQX.DLL=C:\\WINDOWS\\SYSTEM\\VQX.NEW\r\n");
  Write(folder, "ansi.ini",
        "[Fran\xE7"
        "ais]\r\nCl\xE9=Valeur \xE0 lire\r\n[\x93quoted\x94]\r\n=empty key\r\n");
  // UTF-16LE with its byte-order mark.
  std::string wide = "\xFF\xFE";
  for (char c : std::string("[Unicode]\r\nName=W\xE9rt\r\n")) wide += {c, '\0'};
  Write(folder, "utf16.ini", wide);
  return 0;
}
