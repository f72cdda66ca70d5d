// What two PDF files of the same document must agree on before a benchmark
// counts their times: the words of their text (pdftotext), their page count
// and the size of every page (pdfinfo).
#pragma once

#include <stdio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The standard output of a command; empty when it failed.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    if (pclose(pipe) != 0) out.clear();
  }
  return out;
}

struct PdfFacts {
  std::vector<std::string> words;
  std::string pages;  // pdfinfo's "Pages:" value
  std::string sizes;  // pdfinfo's size line of every page
};

// `pages`: the pages whose sizes are listed (pdfinfo -l).
inline PdfFacts FactsOf(const std::string& path, int pages) {
  PdfFacts facts;
  const std::string text = CommandOutput("pdftotext -q '" + path + "' -");
  const char* blanks = " \n\f\r\t";
  for (size_t at = 0; (at = text.find_first_not_of(blanks, at)) != std::string::npos;) {
    const size_t end = text.find_first_of(blanks, at);
    facts.words.push_back(text.substr(at, end - at));
    at = end;
  }
  const std::string info = CommandOutput("pdfinfo -f 1 -l " + std::to_string(pages) + " '" + path + "'");
  for (size_t line = 0; line < info.size();) {
    size_t end = info.find('\n', line);
    if (end == std::string::npos) end = info.size();
    const std::string entry = info.substr(line, end - line);
    if (entry.rfind("Pages:", 0) == 0) facts.pages = entry.substr(entry.find_first_not_of(' ', 6));
    const size_t size = entry.find(" size:");
    if (entry.rfind("Page ", 0) == 0 && size != std::string::npos) facts.sizes += entry.substr(size + 6) + "\n";
    line = end + 1;
  }
  return facts;
}

// True when both files hold text, the same words, pages and page sizes;
// otherwise false, with the first difference printed to standard error.
inline bool SameDocument(const std::string& ours, const std::string& theirs, int pages) {
  const PdfFacts a = FactsOf(ours, pages), b = FactsOf(theirs, pages);
  size_t i = 0;
  while (i < a.words.size() && i < b.words.size() && a.words[i] == b.words[i]) ++i;
  if (a.words.empty() || i != a.words.size() || i != b.words.size()) {
    std::fprintf(stderr,
                 "the PDF files' texts differ: %zu and %zu words, the first difference at word %zu (\"%s\", \"%s\")\n",
                 a.words.size(), b.words.size(), i, i < a.words.size() ? a.words[i].c_str() : "",
                 i < b.words.size() ? b.words[i].c_str() : "");
    return false;
  }
  if (a.pages.empty() || a.pages != b.pages || a.sizes != b.sizes) {
    std::fprintf(stderr, "the PDF files' pages differ: %s and %s pages, sizes %s\n", a.pages.c_str(), b.pages.c_str(),
                 a.sizes == b.sizes ? "alike" : "not alike");
    return false;
  }
  std::printf("both PDF files: %zu words, %s pages of the same sizes\n", a.words.size(), a.pages.c_str());
  return true;
}

}  // namespace bench
