#include "shell/engine.h"
#include <cstdio>
#include "eval/nn_network.h"
#include "search/records.h"
#include "search/threads.h"

Engine::Engine() { search.tablebases = &tablebases; }

Engine::~Engine() {
  // The threads first: none may read the table or a network once it is freed.
  close_search_threads(search);
  tt_free(&tt);
  unload_networks(&eval.networks);
  if (trace.trace_file) std::fclose(trace.trace_file);
  trace.trace_file = nullptr;
}

bool engine_open_game(Engine& e) {
  e.search.game_td = alloc_thread_data(GAME_THREAD_INDEX, &e.search);
  if (!e.search.game_td) return false;
  e.search.game_td->tt = &e.tt;
  e.search.game_td->eval_state = &e.eval;
  return true;
}

Engine engine;
