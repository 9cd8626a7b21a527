// The network's way in: the file the user names, or the one built into the
// program when the default name finds no file in the working directory.
#include "shell/network_setup.h"
#include <cstdio>
#include <cstring>
#include "eval/nn_embedded.h"
#include "eval/nn_network.h"
#include "services/output.h"
#include "platform/platform.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/engine.h"

namespace {

// File names this short mean "no network" at start-up.
constexpr size_t SHORTEST_NN_NAME = 5;
constexpr const char* EMBEDDED_SOURCE = "built-in nn.bin";

// A GUI starts engines in folders of its own, where no nn.bin lies: the
// default name then means the network built into the program.
bool use_embedded(const char* name) {
  return std::strcmp(name, DEFAULT_NN_FILE) == 0 && !file_exists(name) && nn_embedded_network().data;
}

NnLoadStatus load_named(const char* name, char* message, size_t size) {
  if (use_embedded(name)) {
    EmbeddedNetwork e = nn_embedded_network();
    return load_network_bytes(&engine.eval.networks, e.data, e.size, EMBEDDED_SOURCE, message, size);
  }
  if (!file_exists(name)) {
    std::snprintf(message, size, "cannot open %s", name);
    return NN_LOAD_NO_FILE;
  }
  // A pipe or device could block or never end.
  if (!is_regular_file(name)) {
    std::snprintf(message, size, "%s is not an ordinary file", name);
    return NN_LOAD_REJECTED;
  }
  return load_network(&engine.eval.networks, name, message, size);
}

// Room for the source and the shape of two networks.
constexpr size_t SHAPE_LIMIT = 100;
constexpr size_t DESCRIPTION_LIMIT = NN_SOURCE_LIMIT + SHAPE_LIMIT + 4;

void describe(char* out, size_t size) {
  char shape[SHAPE_LIMIT];
  describe_networks(&engine.eval.networks, shape, sizeof shape);
  std::snprintf(out, size, "%s (%s)", engine.eval.networks.source, shape);
}

}  // namespace

int startup_network() {
  if (engine.shell_state.nn_mode == 0 || std::strlen(engine.settings.nn_file) < SHORTEST_NN_NAME) {
    print_line("using hand-crafted evaluation");
    engine.shell_state.nn_mode = 0;
    return 0;
  }
  char message[NN_MESSAGE_LIMIT];
  NnLoadStatus status = load_named(engine.settings.nn_file, message, sizeof message);
  if (status == NN_LOAD_NO_MEMORY) {
    print_line("allocating memory for net failed!");
    return 1;
  }
  if (status != NN_LOAD_OK) {
    if (status == NN_LOAD_REJECTED) print_linef("network file %s rejected: %s", engine.settings.nn_file, message);
    print_line("error loading NN");
    return 1;
  }
  char text[DESCRIPTION_LIMIT];
  describe(text, sizeof text);
  print_linef("network %s", text);
  print_line("loaded NN\n");
  return 0;
}

void option_load_network(const char* previous) {
  char message[NN_MESSAGE_LIMIT];
  NnLoadStatus status = load_named(engine.settings.nn_file, message, sizeof message);
  if (status == NN_LOAD_OK) {
    char text[DESCRIPTION_LIMIT];
    describe(text, sizeof text);
    print_linef("%snetwork %s loaded", info_prefix(), text);
    return;
  }
  const char* kept = network_ready(&engine.eval.networks) ? engine.eval.networks.source : "none";
  if (status == NN_LOAD_NO_MEMORY) std::snprintf(message, sizeof message, "out of memory for the weights");
  print_linef("%snetwork not loaded: %s; network in use: %s", info_prefix(), message, kept);
  // While a network is in use the option names its file. With none (a
  // configuration file read before start-up's network step, or the
  // hand-crafted evaluation) the name stays for start-up or Use_NN_eval to
  // try, and to refuse with their own message.
  if (network_ready(&engine.eval.networks))
    std::snprintf(engine.settings.nn_file, sizeof engine.settings.nn_file, "%s", previous);
}

bool network_for_option() {
  if (network_ready(&engine.eval.networks)) return true;
  if (std::strlen(engine.settings.nn_file) < SHORTEST_NN_NAME) return false;
  char message[NN_MESSAGE_LIMIT];
  return load_named(engine.settings.nn_file, message, sizeof message) == NN_LOAD_OK;
}

void print_network_in_use() {
  if (engine.shell_state.nn_mode != 0 && network_ready(&engine.eval.networks)) {
    char text[DESCRIPTION_LIMIT];
    describe(text, sizeof text);
    print_linef("info string evaluation: network %s", text);
  } else {
    print_line("info string evaluation: hand-crafted");
  }
}
