// Asks Debian's fathom command-line prober about a position, as a second
// opinion on what the engine reads through the library.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

struct CliProbe {
  bool ok = false;
  int wdl = -1;  // 0 loss .. 4 win, side to move's view
  int dtz = 0;
};

inline CliProbe fathom_cli(const std::string& tables, const std::string& fen) {
  CliProbe r;
  std::string cmd = "/usr/games/fathom --path='" + tables + "' '" + fen + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  if (pclose(p) != 0) return r;
  auto tag = [&out](const std::string& name) {
    size_t at = out.find("[" + name + " \"");
    if (at == std::string::npos) return std::string();
    at += name.size() + 3;
    return out.substr(at, out.find('"', at) - at);
  };
  const char* names[] = {"Loss", "BlessedLoss", "Draw", "CursedWin", "Win"};
  std::string wdl = tag("WDL");
  for (int i = 0; i < 5; i++)
    if (wdl == names[i]) r.wdl = i;
  std::string dtz = tag("DTZ");
  if (r.wdl < 0 || dtz.empty()) return r;
  r.dtz = std::atoi(dtz.c_str());
  r.ok = true;
  return r;
}
