#!/usr/bin/env bash
# Makes the shipped network from nothing: builds the engine, plays self-play
# shards with the hand-crafted evaluation, turns the games into scored
# positions, trains, plays a second generation of shards with that network,
# trains again on both, checks the result against the hand-crafted
# evaluation and copies it to net/nn.bin. Opt-in and long (see the README).
#
# Every stage can be stopped and run again: shards go on after their last
# whole game, and a stage whose output exists is skipped (delete the file to
# redo it). Data stays outside the repository, in $RILK_DATA.
#
#   RILK_DATA=/path/to/data scripts/make_network.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DATA=${RILK_DATA:-$HOME/rilk-data}
SHARDS=${SHARDS:-10}           # shards played at once, one core each
GEN1_GAMES=${GEN1_GAMES:-5000}  # games per shard, hand-crafted evaluation
GEN2_GAMES=${GEN2_GAMES:-2500}  # games per shard, first network
NODES=${NODES:-5000}           # nodes per move
TRAIN_THREADS=${TRAIN_THREADS:-4}
CHECK_GAMES=${CHECK_GAMES:-40}  # games per check shard at 10 s + 0.1 s
TRAIN_ARGS=${TRAIN_ARGS:-"-C 896 -H1 64 -H2 32 -O 2 -lambda 0.7 -epochs 20"}
BUILD="$ROOT/build"
mkdir -p "$DATA"
start=$(date +%s)
stamp() { echo "[$(($(date +%s) - start)) s] $*"; }

stamp "build"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$("$ROOT/scripts/jobs.sh")" --target rilk rilk_match rilk_train
# Shards run copies, so a rebuild during a run does not change the players.
cp "$BUILD/rilk" "$DATA/rilk_player"
cp "$BUILD/rilk_match" "$DATA/rilk_match"

# shards DIR HARNESS_ARGS...: $SHARDS harness runs at once, "{}" in the
# arguments standing for the shard number, each logging to DIR/shard_N.log.
# Paths must not hold spaces or quotes.
shards() {
  local dir=$1
  shift
  seq 1 "$SHARDS" | xargs -P "$SHARDS" -I{} sh -c \
    "nice -n 10 $DATA/rilk_match $DATA/rilk_player -quiet $* >$dir/shard_{}.log 2>&1" || true
}

# play GEN GAMES SEED ENGINE_ARGS...: the shards of one generation.
play() {
  local gen=$1 games=$2 seed=$3
  shift 3
  mkdir -p "$DATA/$gen"
  stamp "$gen: $SHARDS shards of $games games at $NODES nodes per move"
  shards "$DATA/$gen" -games "$games" -nodes "$NODES" -pgn "$DATA/$gen/shard_{}.pgn" -book_plies 6 -balance 120 \
    -fresh -resign 1000 -seed "$seed" "$@"
  grep -h "^games" "$DATA/$gen"/shard_*.log || true
}

# scan GEN: every shard's games to "FEN ce N; gr R;" lines, one file.
scan() {
  local gen=$1
  if [ ! -s "$DATA/$gen.epd" ]; then
    stamp "$gen: scanning"
    (cd "$DATA/$gen" && for p in shard_*.pgn; do "$DATA/rilk_player" -use_hce -scan_pgn2 "$p" -o "${p%.pgn}.epd" | tail -1; done)
    cat "$DATA/$gen"/shard_*.epd | grep " ce " >"$DATA/$gen.epd"
  fi
  stamp "$gen: $(wc -l <"$DATA/$gen.epd") positions"
}

# train OUT DATA...: one network.
train() {
  local out=$1
  shift
  if [ ! -s "$out" ]; then
    stamp "training $out"
    local data=()
    for d in "$@"; do data+=(-data "$d"); done
    # shellcheck disable=SC2086
    "$BUILD/rilk_train" "${data[@]}" -o "$out.part" -threads "$TRAIN_THREADS" $TRAIN_ARGS | tee "$out.log"
    mv "$out.part" "$out"
  fi
}

play gen1 "$GEN1_GAMES" "{}" -- -use_hce
scan gen1
train "$DATA/net_gen1.bin" "$DATA/gen1.epd"

play gen2 "$GEN2_GAMES" "10{}" -opt1 "NN_file=$DATA/net_gen1.bin" -opt2 "NN_file=$DATA/net_gen1.bin"
scan gen2
train "$DATA/net_gen2.bin" "$DATA/gen1.epd" "$DATA/gen2.epd"

stamp "check: network against the hand-crafted evaluation, 10 s + 0.1 s"
mkdir -p "$DATA/check"
shards "$DATA/check" -games "$CHECK_GAMES" -tc 10 -inc 0.1 -book_plies 6 -balance 120 -seed "{}77" \
  -opt1 "NN_file=$DATA/net_gen2.bin" -arg2 -use_hce
"$ROOT/scripts/elo.sh" "$DATA"/check/shard_*.log

cp "$DATA/net_gen2.bin" "$ROOT/net/nn.bin"
stamp "wrote net/nn.bin"
