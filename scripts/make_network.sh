#!/usr/bin/env bash
# Makes the shipped network from nothing: builds the engine, plays self-play
# shards with the hand-crafted evaluation, turns the games into scored
# positions, searches positions a few random moves from each of them, trains
# (optionally plays a second generation with that network and trains again
# on both; optionally scores walk positions with that network's own search
# and trains on from it), checks the result against the hand-crafted
# evaluation and copies it to net/nn.bin. With NET_GAMES it plays rounds of
# games with the network it starts from instead (each round with the network
# trained on the rounds before) and trains on from it on their scores and
# results; with SELF_WALKS as well, walk positions searched by the last
# round's network then take it a small step further. Opt-in and long (see
# net/README.md).
#
# Every stage can be stopped and run again: shards go on after their last
# whole game, searched parts that are done stay done, and a stage whose
# output exists is skipped (delete the file to redo it). Data stays outside
# the repository, in $RILK_DATA.
#
# One run's games are too few for a network that beats the hand-crafted
# evaluation, and data is not kept between machines, so runs build on each
# other: training starts from net/candidate.bin when it exists (FROM=none
# starts from random weights), and the trained network becomes the new
# net/candidate.bin, to be committed. Each run must play new games: give it
# a SEED_BASE no earlier run used (net/README.md lists the ones used).
#
#   RILK_DATA=/path/to/data SEED_BASE=100 scripts/make_network.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DATA=${RILK_DATA:-$HOME/rilk-data}
SHARDS=${SHARDS:-10}           # shards played at once, one core each
GEN1_GAMES=${GEN1_GAMES:-1125}  # games per shard, hand-crafted evaluation
SEED_BASE=${SEED_BASE:-0}       # shard N plays from seed SEED_BASE + N
CANDIDATE=${CANDIDATE:-$ROOT/net/candidate.bin}  # where the trained network goes
FROM=${FROM:-$CANDIDATE}        # network to start training from; "none" for random weights
GEN2_GAMES=${GEN2_GAMES:-0}     # games per shard with the first network; 0 skips the second generation
NODES=${NODES:-5000}           # nodes per move
TRAIN_THREADS=${TRAIN_THREADS:-6}  # also picks the walk positions: keep it to repeat a run
WALKS=${WALKS:-20}             # random walks from each game position
WALK_DEPTH=${WALK_DEPTH:-5}    # depth of the search that scores a walk's position
SELF_WALKS=${SELF_WALKS:-0}    # walk positions searched again by the trained network itself; 0 skips that
SELF_DEPTH=${SELF_DEPTH:-7}    # depth of those searches
# Learning from its own search takes a smaller step still.
SELF_ARGS=${SELF_ARGS:-"-lr 0.0005 -epochs 4 -decay 0.8"}
# Games played by the network itself, NET_ROUNDS rounds of NET_GAMES a shard,
# each round with the network trained on the rounds before (from FROM) and
# scored by its own search: then the hand-crafted stages are skipped. 0 plays none.
NET_GAMES=${NET_GAMES:-0}
NET_ROUNDS=${NET_ROUNDS:-2}
NET_ARGS=${NET_ARGS:-"-lambda 0.5 -lr 0.0005 -epochs 4 -decay 0.8 -val 0"}
# With NET_GAMES, SELF_WALKS walk positions searched by the last round's
# network then train on from it with these (after NET_ARGS).
NET_WALK_ARGS=${NET_WALK_ARGS:-"-lr 0.00025 -epochs 2"}
CHECK_GAMES=${CHECK_GAMES:-40}  # games per check shard
CHECK_TC=${CHECK_TC:-10}         # seconds per game of the check match
CHECK_INC=${CHECK_INC:-0.1}      # seconds added per move
TRAIN_ARGS=${TRAIN_ARGS:-"-C 1792 -H1 64 -H2 32 -O 2 -lambda 0.7 -epochs 12 -batch 2048 -lr 0.003 -decay 0.85"}
# Going on from a trained network takes a smaller step (later arguments win).
TUNE_ARGS=${TUNE_ARGS:-"-lr 0.001 -epochs 6 -decay 0.8"}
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
    # Shards in number order: the trainer holds out the end of the file.
    (cd "$DATA/$gen" && ls shard_*.epd | sort -V | xargs cat) | grep " ce " >"$DATA/$gen.epd"
  fi
  stamp "$gen: $(wc -l <"$DATA/$gen.epd") positions"
}

# search_parts DIR DEPTH OUT SWITCHES...: DIR/walks.fen split into parts
# (once), each searched to DEPTH by "rilk_player SWITCHES part" run in DIR
# (so a network engine takes DIR's nn.bin), their lines in order into OUT.
# In parts, so a stopped run loses little: parts done stay done.
search_parts() {
  local dir=$1 depth=$2 out=$3
  shift 3
  # A split cut short is done again: its parts would be searched as if whole.
  if [ ! -e "$dir/split.done" ]; then
    rm -f "$dir"/part_*
    split -n "l/$((SHARDS * 8))" -d -a 3 "$dir/walks.fen" "$dir/part_"
    touch "$dir/split.done"
  fi
  # Two searches a core: each tool run sleeps a millisecond at a time while
  # it waits for its search, which leaves a lone one a third idle.
  (cd "$dir" && find . -name 'part_???' | sort | xargs -P "$((SHARDS * 2))" -I{} sh -c "[ -s {}.sc ] || (nice -n 10 \
    $DATA/rilk_player $* {} -o {}.tmp -d $depth >{}.log 2>&1 && mv {}.tmp {}.sc)")
  cat "$dir"/part_???.sc >"$out.part"
  mv "$out.part" "$out"
}

# write_walks GEN: $DATA/GEN.walks/walks.fen (once), WALKS positions 1 to 8
# random moves (none giving material away) from each of GEN's positions.
write_walks() {
  local gen=$1
  local dir="$DATA/$gen.walks"
  mkdir -p "$dir"
  if [ ! -s "$dir/walks.fen" ]; then
    stamp "$gen: walks"
    "$BUILD/rilk_train" -data "$DATA/$gen.epd" -hce_extra "$WALKS" -hce_walk 8 -threads "$TRAIN_THREADS" \
      -write_extra "$dir/walks.part"
    rm -f "$dir"/part_* "$dir/split.done"
    mv "$dir/walks.part" "$dir/walks.fen"
  fi
}

# walks GEN: positions 1 to 8 random moves (none giving material away) from
# each game position, each searched to WALK_DEPTH by the hand-crafted
# evaluation and written with its search score as a "FEN sc N;" line
# ("-mktune2": the position itself; "-mktune1" would write the end of the
# principal variation, whose score is only that evaluation's own).
walks() {
  local gen=$1
  local dir="$DATA/$gen.walks"
  if [ ! -s "$DATA/$gen.sc" ]; then
    write_walks "$gen"
    stamp "$gen: searching $(wc -l <"$dir/walks.fen") walk positions to depth $WALK_DEPTH"
    search_parts "$dir" "$WALK_DEPTH" "$DATA/$gen.sc" -use_hce -mktune2
  fi
  stamp "$gen: $(wc -l <"$DATA/$gen.sc") searched walk positions"
}

# self NET GEN: the first SELF_WALKS walk positions of GEN searched to
# SELF_DEPTH by NET itself ("-mktune2nn"), into $DATA/self.sc.
self_walks() {
  local net=$1 gen=$2
  local dir="$DATA/self"
  if [ ! -s "$DATA/self.sc" ]; then
    mkdir -p "$dir"
    # A network engine starts with the nn.bin of its working directory.
    cmp -s "$net" "$dir/nn.bin" || { rm -f "$dir"/part_* "$dir/split.done"; cp "$net" "$dir/nn.bin"; }
    [ -e "$dir/split.done" ] || head -n "$SELF_WALKS" "$DATA/$gen.walks/walks.fen" >"$dir/walks.fen"
    stamp "self: searching $(wc -l <"$dir/walks.fen") walk positions to depth $SELF_DEPTH with $net"
    search_parts "$dir" "$SELF_DEPTH" "$DATA/self.sc" -mktune2nn
  fi
  stamp "self: $(wc -l <"$DATA/self.sc") positions scored by the network's search"
}

# train OUT DATA...: one network.
train() {
  local out=$1
  shift
  if [ ! -s "$out" ]; then
    stamp "training $out"
    local data=() args=$TRAIN_ARGS
    for d in "$@"; do data+=(-data "$d"); done
    if [ "$FROM" != none ] && [ -s "$FROM" ]; then
      data+=(-init "$FROM")
      args="$args $TUNE_ARGS"
    fi
    # shellcheck disable=SC2086
    "$BUILD/rilk_train" "${data[@]}" -o "$out.part" -threads "$TRAIN_THREADS" $args | tee "$out.log"
    mv "$out.part" "$out"
  fi
}

# net_rounds: NET_ROUNDS rounds of games by the newest network, each trained
# on from FROM with the games of every round so far (the game results teach
# what its own search scores do not). Sets net and games.
games=()
net_rounds() {
  local round
  net=$FROM
  for round in $(seq 1 "$NET_ROUNDS"); do
    # A network engine starts with the nn.bin of its working directory.
    mkdir -p "$DATA/net$round" && cp "$net" "$DATA/net$round/nn.bin"
    (cd "$DATA/net$round" && play "net$round" "$NET_GAMES" "\$(($SEED_BASE + ($round - 1) * $SHARDS + {}))")
    scan "net$round"
    games+=("$DATA/net$round.epd")
    TUNE_ARGS="$TUNE_ARGS $NET_ARGS" train "$DATA/net_net$round.bin" "${games[@]}"
    net="$DATA/net_net$round.bin"
  done
}

# net_walks: SELF_WALKS positions a few random moves from the first round's
# game positions, searched to SELF_DEPTH by the newest network itself, and a
# small step on from it with them and every round's games (the walks hold
# the positions a search visits, which games do not). Sets net.
net_walks() {
  write_walks net1
  self_walks "$net" net1
  FROM=$net TUNE_ARGS="$TUNE_ARGS $NET_ARGS $NET_WALK_ARGS" train "$DATA/net_walks.bin" "$DATA/self.sc" "${games[@]}"
  net="$DATA/net_walks.bin"
}

# hce_generations: games of the hand-crafted evaluation, their walks, the
# network trained on them; then the optional second generation and the
# network's own walk scores. Sets net.
hce_generations() {
  play gen1 "$GEN1_GAMES" "\$(($SEED_BASE + {}))" -- -use_hce
  scan gen1
  walks gen1
  train "$DATA/net_gen1.bin" "$DATA/gen1.sc" "$DATA/gen1.epd"
  net="$DATA/net_gen1.bin"

  if [ "$GEN2_GAMES" -gt 0 ]; then
    # A network engine starts with the nn.bin of its working directory.
    mkdir -p "$DATA/gen2" && cp "$DATA/net_gen1.bin" "$DATA/gen2/nn.bin"
    (cd "$DATA/gen2" && play gen2 "$GEN2_GAMES" "10{}")
    scan gen2
    train "$DATA/net_gen2.bin" "$DATA/gen1.sc" "$DATA/gen1.epd" "$DATA/gen2.epd"
    net="$DATA/net_gen2.bin"
  fi

  if [ "$SELF_WALKS" -gt 0 ]; then
    self_walks "$net" gen1
    FROM=$net TUNE_ARGS="$TUNE_ARGS $SELF_ARGS" train "$DATA/net_self.bin" "$DATA/self.sc" "$DATA/gen1.epd"
    net="$DATA/net_self.bin"
  fi
}

if [ "$NET_GAMES" -gt 0 ]; then
  if [ "$FROM" = none ] || [ ! -s "$FROM" ]; then
    echo "NET_GAMES needs a network to start from (FROM, default net/candidate.bin)" >&2
    exit 1
  fi
  net_rounds
  if [ "$SELF_WALKS" -gt 0 ]; then net_walks; fi
else
  hce_generations
fi

cp "$net" "$CANDIDATE"
stamp "wrote $CANDIDATE: commit it, so the next run starts from it"

stamp "check: network against the hand-crafted evaluation, $CHECK_TC s + $CHECK_INC s"
mkdir -p "$DATA/check" && cp "$net" "$DATA/check/nn.bin"
(cd "$DATA/check" && shards "$DATA/check" -games "$CHECK_GAMES" -tc "$CHECK_TC" -inc "$CHECK_INC" -book_plies 6 \
  -balance 120 -seed "{}77" -arg2 -use_hce)
"$ROOT/scripts/elo.sh" "$DATA"/check/shard_*.log | tee "$DATA/check/elo.txt"

# Only a network that is surely stronger replaces the shipped one.
lower=$(sed -n 's/.*(95%: \([-+0-9.]*\) .*/\1/p' "$DATA/check/elo.txt")
if awk -v l="${lower:--9999}" 'BEGIN { exit !(l > 0) }'; then
  cp "$net" "$ROOT/net/nn.bin"
  stamp "wrote net/nn.bin"
else
  stamp "not stronger than the hand-crafted evaluation (lower end $lower): net/nn.bin left as it was; the network is $net"
fi
