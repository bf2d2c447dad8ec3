#!/usr/bin/env bash
# Makes the game's sound clips from sox's synthesiser alone: no downloads, same bytes every run
# (sox -R). Output: assets/sounds/<name>.wav, mono 22050 Hz IMA ADPCM, which SDL loads natively
# at a quarter of the size of 16-bit PCM.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/assets/sounds"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

RATE=22050
S=(sox -R -V1)                      # repeatable noise; report failures only
RAW=(-r "$RATE" -c 1 -b 16)         # working format

# tone NAME LENGTH TYPE FREQ [extra effects...]: one synthesised note into $tmp/NAME.wav
tone() {
    local name=$1 len=$2 type=$3 freq=$4
    shift 4
    "${S[@]}" -n "${RAW[@]}" "$tmp/$name.wav" synth "$len" "$type" "$freq" gain -8 "$@"
}

# finish NAME INPUT LEVEL [effects...]: apply effects, normalise the peak to LEVEL dB, write
# the ADPCM clip
finish() {
    local name=$1 in=$2 level=$3
    shift 3
    "${S[@]}" "$in" "$tmp/final_$name.wav" "$@" gain -n "$level"
    "${S[@]}" "$tmp/final_$name.wav" -r "$RATE" -c 1 -e ima-adpcm "$out/$name.wav"
}

# ---- menu_music: 8 s loop, C - Am - F - G at 120 bpm, plucked melody over a soft bass -------
# Semitones from A4: F4 -4, G4 -2, A4 0, B4 2, C5 3, D5 5, E5 7, G5 10.
melody=(3 7 10 7  5 3 0 3   0 3 7 3  0 -2 0 3   -4 0 3 0  5 3 0 -4   -2 2 5 2  7 5 2 -2)
parts=()
n=0
for semi in "${melody[@]}"; do
    tone "m$n" 0.25 pluck "%$semi" fade l 0.005 0.25 0.2 gain -3
    parts+=("$tmp/m$n.wav")
    n=$((n + 1))
done
"${S[@]}" "${parts[@]}" "$tmp/melody.wav"
bass=(-21 -24 -28 -26)   # C3 A2 F2 G2 roots, two seconds each
chords=("-9 -5 -2" "-12 -9 -5" "-16 -12 -9" "-14 -10 -7")
parts=()
for i in 0 1 2 3; do
    tone "b$i" 2 triangle "%${bass[$i]}" fade h 0.02 2 0.3 gain -4
    set -- ${chords[$i]}
    "${S[@]}" -n "${RAW[@]}" "$tmp/c$i.wav" synth 2 sine "%$1" sine "%$2" sine "%$3" \
        channels 1 gain -8 fade h 0.3 2 0.5 gain -14
    "${S[@]}" -m "$tmp/b$i.wav" "$tmp/c$i.wav" "$tmp/bar$i.wav"
    parts+=("$tmp/bar$i.wav")
done
"${S[@]}" "${parts[@]}" "$tmp/backing.wav"
"${S[@]}" -m "$tmp/melody.wav" "$tmp/backing.wav" "$tmp/music.wav"
finish menu_music "$tmp/music.wav" -4

# ---- engine: 1 s loop of a low idle; every part repeats a whole number of times a second ----
"${S[@]}" -n "${RAW[@]}" "$tmp/engine.wav" synth 3 sawtooth 46 sawtooth 92 sine 23 \
    channels 1 gain -8 tremolo 23 50 lowpass 380
"${S[@]}" "$tmp/engine.wav" "$tmp/engine_cut.wav" trim 1 1
finish engine "$tmp/engine_cut.wav" -3

# ---- horn: two-tone truck horn ----
"${S[@]}" -n "${RAW[@]}" "$tmp/horn.wav" synth 0.7 sawtooth 311 sawtooth 392 channels 1 gain -8 \
    lowpass 1800 fade h 0.02 0.7 0.06
finish horn "$tmp/horn.wav" -1

# ---- star: rising three-note chime ----
tone s0 0.5 sine %19 fade l 0.003 0.5 0.47
tone s1 0.5 sine %22 fade l 0.003 0.5 0.47 pad 0.08
tone s2 0.6 sine %27 fade l 0.003 0.6 0.57 pad 0.16
"${S[@]}" -m "$tmp/s0.wav" "$tmp/s1.wav" "$tmp/s2.wav" "$tmp/star.wav"
finish star "$tmp/star.wav" -1 pad 0 0.3 reverb 30 50 40 trim 0 0.9

# ---- complete: short fanfare, C5 E5 G5 then a held C6 over a G-C bass ----
fan=(3 7 10)
parts=()
for i in 0 1 2; do
    tone "f$i" 0.16 square "%${fan[$i]}" lowpass 2500 fade h 0.005 0.16 0.03 gain -6
    parts+=("$tmp/f$i.wav")
done
tone f3 1.0 square %15 lowpass 2500 fade h 0.005 1.0 0.5 gain -6
parts+=("$tmp/f3.wav")
"${S[@]}" "${parts[@]}" "$tmp/fan_top.wav"
"${S[@]}" -n "${RAW[@]}" "$tmp/fan_low.wav" synth 1.48 triangle %-9 triangle %-5 channels 1 gain -8 \
    fade h 0.01 1.48 0.5 gain -8
"${S[@]}" -m "$tmp/fan_top.wav" "$tmp/fan_low.wav" "$tmp/complete.wav"
finish complete "$tmp/complete.wav" -1 pad 0 0.3 reverb 25 50 50 trim 0 1.7

# ---- splash: burst of filtered noise with bubbling ----
"${S[@]}" -n "${RAW[@]}" "$tmp/splash.wav" synth 0.9 pinknoise gain -8 highpass 250 lowpass 3000 \
    tremolo 14 40 fade q 0.01 0.9 0.75
finish splash "$tmp/splash.wav" -1

# ---- click: a short tick for buttons ----
tone click 0.035 sine 1600 fade q 0.001 0.035 0.03
finish click "$tmp/click.wav" -7

# ---- mud: squelch, a falling low tone in thick noise ----
"${S[@]}" -n "${RAW[@]}" "$tmp/mud_tone.wav" synth 0.5 sine 220:60 gain -8 fade q 0.02 0.5 0.3
"${S[@]}" -n "${RAW[@]}" "$tmp/mud_noise.wav" synth 0.5 brownnoise gain -8 lowpass 700 \
    fade q 0.03 0.5 0.35 gain -3
"${S[@]}" -m "$tmp/mud_tone.wav" "$tmp/mud_noise.wav" "$tmp/mud.wav"
finish mud "$tmp/mud.wav" -1

# ---- landslide: two seconds of rumble swelling and dying ----
"${S[@]}" -n "${RAW[@]}" "$tmp/slide.wav" synth 2 brownnoise gain -8 lowpass 180 tremolo 3 60 \
    fade h 0.4 2 1.0
finish landslide "$tmp/slide.wav" -1

# ---- crowd: 2 s loop of murmur; the swell repeats twice a second so the seam is smooth ----
"${S[@]}" -n "${RAW[@]}" "$tmp/crowd.wav" synth 4 pinknoise sine 2 channels 1 gain -8 \
    sinc 300-1600 tremolo 5 35 tremolo 2 30
"${S[@]}" "$tmp/crowd.wav" "$tmp/crowd_cut.wav" trim 1 2
finish crowd "$tmp/crowd_cut.wav" -5

# ---- bus: diesel pulling away, then the air-brake hiss ----
"${S[@]}" -n "${RAW[@]}" "$tmp/bus_engine.wav" synth 1.0 sawtooth 50:85 gain -8 lowpass 500 \
    tremolo 18 40 fade q 0.05 1.0 0.2
"${S[@]}" -n "${RAW[@]}" "$tmp/bus_hiss.wav" synth 0.45 whitenoise gain -8 highpass 3500 \
    fade q 0.01 0.45 0.3 gain -6
"${S[@]}" "$tmp/bus_engine.wav" "$tmp/bus_hiss.wav" "$tmp/bus.wav"
finish bus "$tmp/bus.wav" -1

ls -l "$out"/*.wav | awk '{ total += $5; print $5, $9 } END { print total, "bytes in all" }'
