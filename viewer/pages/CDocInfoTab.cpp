#include "viewer/pages/CDocInfoTab.h"

#include "support/system/settings/CUserSettingsKey.h"

namespace {

constexpr char kTitle[] = "Title";
constexpr char kSubject[] = "Subject";
constexpr char kAuthor[] = "Author";
constexpr char kKeywords[] = "Keywords";

}  // namespace

void CDocInfoTab::LoadSettings() {
  CUserSettingsKey user(0);
  Title = user.GetStringDefault(kTitle, "");
  Subject = user.GetStringDefault(kSubject, "");
  Author = user.GetStringDefault(kAuthor, "");
  Keywords = user.GetStringDefault(kKeywords, "");
}

int CDocInfoTab::SaveSettings(int force, bool inViewer) {
  if (inViewer && !force) return 1;
  CUserSettingsKey user(1);
  if (user.GetHandle() == nullptr) return 0;
  int written = user.SetString(kAuthor, Author);
  written &= user.SetString(kKeywords, Keywords);
  written &= user.SetString(kSubject, Subject);
  written &= user.SetString(kTitle, Title);
  return written;
}
