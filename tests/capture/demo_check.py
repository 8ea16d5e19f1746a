#!/usr/bin/env python3
# ostrel-capture as a user runs it: the default demo for a short time in an empty folder, its files read back with
# Python's own zlib, a plain YUV4MPEG2 reader and the wave module, and the exit codes and messages of runs that must
# fail.
# The counts in the summary are parsed, not judged: the demo must work whatever the driver delivers.
import os
import re
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

TOOL = sys.argv[1]
EXTRA_ARGS = sys.argv[2:]  # added to the default demo's run, e.g. a slower input where the build is slow
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(args, cwd):
    return subprocess.run([TOOL] + args, cwd=cwd, capture_output=True, text=True, timeout=600)


def parse_summary(text):
    """The top-level "key: value" lines, per video stream the lines under "stream: NAME" and per audio stream those
    under "audio stream: NAME"."""
    top, streams, audio, current = {}, {}, {}, None
    for line in text.splitlines():
        match = re.match(r"^(\s*)([^:]+): (.*)$", line)
        if not match:
            continue
        indent, key, value = match.groups()
        if key == "stream":
            current = streams.setdefault(value, {})
        elif key == "audio stream":
            current = audio.setdefault(value, {})
        elif indent and current is not None:
            current[key] = value
        elif not indent:
            top[key] = value
            current = None
    return top, streams, audio


def leading_int(value):
    match = re.match(r"^(\d+)", value)
    return int(match.group(1)) if match else None


def check_y4m(path, width, height, chroma, frames):
    with open(path, "rb") as f:
        data = f.read()
    end = data.find(b"\n")
    header = data[:end].decode("ascii").split(" ")
    check(header[0] == "YUV4MPEG2", f"{path}: signature")
    fields = {h[0]: h[1:] for h in header[1:]}
    check(fields.get("W") == str(width) and fields.get("H") == str(height), f"{path}: size in {header}")
    check(fields.get("C") == chroma, f"{path}: chroma in {header}")
    check(fields.get("I") == "p" and fields.get("A") == "1:1", f"{path}: interlace and aspect in {header}")
    check(re.fullmatch(r"\d+:\d+", fields.get("F", "")) is not None, f"{path}: rate in {header}")
    luma = width * height
    chroma_bytes = {"422": (width + 1) // 2 * height, "420mpeg2": width // 2 * (height // 2), "444": luma}[chroma]
    record = 6 + luma + 2 * chroma_bytes
    body = len(data) - end - 1
    check(body == frames * record, f"{path}: {body} bytes after the header for {frames} frames of {record}")
    for i in range(frames):
        at = end + 1 + i * record
        check(data[at:at + 6] == b"FRAME\n", f"{path}: frame {i} starts with FRAME")


def check_wav(path, data_bytes):
    """A plain PCM file, stereo 16-bit at 48 kHz, with `data_bytes` of samples; returns its samples."""
    with wave.open(path, "rb") as w:
        check((w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, 48000),
              f"{path}: {w.getnchannels()} channels, {w.getsampwidth()} bytes a sample, {w.getframerate()} Hz")
        check(w.getnframes() * 4 == data_bytes, f"{path}: {w.getnframes()} frames for {data_bytes} bytes")
        return w.readframes(w.getnframes())


def check_png(path):
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: signature")
    at, idat, width, height = 8, b"", 0, 0
    types = []
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        check(crc == zlib.crc32(kind + body), f"{path}: CRC of {kind}")
        types.append(kind)
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check((depth, colour, interlace) == (8, 2, 0), f"{path}: 8-bit RGB without interlace")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    check(types[0] == b"IHDR" and types[-1] == b"IEND", f"{path}: chunk order {types}")
    raw = zlib.decompress(idat)  # checks the Adler-32 as well
    check(len(raw) == height * (1 + 3 * width), f"{path}: {len(raw)} bytes of scanlines for {width}x{height}")
    check(all(raw[y * (1 + 3 * width)] == 0 for y in range(height)), f"{path}: every row unfiltered")
    check(width > 0 and height > 0, f"{path}: size {width}x{height}")


def default_demo(folder):
    result = run(["--duration=1s"] + EXTRA_ARGS, folder)
    check(result.returncode == 0, f"default demo exit code {result.returncode}: {result.stderr}")
    out = os.path.join(folder, "capture-output")
    expected = {"hdvideo1-capture.y4m", "hdvideo1-preview.y4m", "hdvideo2-capture.y4m", "hdaudio1.wav", "hdaudio2.wav",
                "contact-sheet.png", "summary.txt"}
    check(set(os.listdir(folder)) == {"capture-output"}, f"only capture-output/ is written: {os.listdir(folder)}")
    if not check(os.path.isdir(out) and set(os.listdir(out)) == expected, f"files: {os.listdir(out) if os.path.isdir(out) else None}"):
        return
    with open(os.path.join(out, "summary.txt")) as f:
        text = f.read()
    check(text in result.stdout, "the summary is printed as written")
    top, streams, audio = parse_summary(text)
    check(top.get("board", "").startswith("PCI\\VEN_1E7B&DEV_1101"), f"board: {top.get('board')}")
    input1 = next((a.split("=", 1)[1] for a in EXTRA_ARGS if a.startswith("--input1=")), "1920x1080p60")
    check(top.get("input 1", "").startswith(input1 + " "), f"input 1: {top.get('input 1')}")
    check(top.get("input 2", "").startswith("no signal"), f"input 2: {top.get('input 2')}")
    formats = {
        "hdvideo1-capture": ("YUY2 1920x1080 at 60 fps", 1920, 1080, "422"),
        "hdvideo1-preview": ("NV12 1280x720 at 60 fps", 1280, 720, "420mpeg2"),
        "hdvideo2-capture": ("YUY2 1920x1080 at 60 fps", 1920, 1080, "422"),
    }
    check(set(streams) == set(formats), f"streams: {sorted(streams)}")
    for name, (format_text, width, height, chroma) in formats.items():
        stream = streams.get(name, {})
        check(stream.get("format", "").startswith(format_text), f"{name} format: {stream.get('format')}")
        for key in ("delivered", "pictures", "repeated", "message frames", "dropped", "incomplete reads", "failed reads"):
            check(leading_int(stream.get(key, "")) is not None, f"{name} {key}: {stream.get(key)}")
        check(stream.get("failed reads") == "0", f"{name} failed reads: {stream.get('failed reads')}")
        match = re.match(r"^(\S+) \((\d+) frames at ([\d.]+) fps, (\d+) bytes\)$", stream.get("file", ""))
        if check(match is not None, f"{name} file: {stream.get('file')}"):
            path = os.path.join(out, match.group(1))
            check(match.group(1) == name + ".y4m", f"{name} file name {match.group(1)}")
            check(os.path.getsize(path) == int(match.group(4)), f"{name}: size as the summary says")
            check_y4m(path, width, height, chroma, int(match.group(2)))
    check_png(os.path.join(out, "contact-sheet.png"))
    check(set(audio) == {"hdaudio1", "hdaudio2"}, f"audio streams: {sorted(audio)}")
    for name in ("hdaudio1", "hdaudio2"):
        stream = audio.get(name, {})
        check(stream.get("format", "").startswith("PCM 2 channels, 48000 Hz, 16 bits"), f"{name} format: {stream.get('format')}")
        for key in ("audio", "silence", "counter breaks"):
            check(leading_int(stream.get(key, "")) is not None, f"{name} {key}: {stream.get(key)}")
        check(stream.get("failed reads") == "0", f"{name} failed reads: {stream.get('failed reads')}")
        delivered = re.match(r"^(\d+) buffers, (\d+) bytes$", stream.get("delivered", ""))
        match = re.match(r"^(\S+) \([\d.]+ s of samples, (\d+) bytes\)$", stream.get("file", ""))
        if check(match is not None and delivered is not None, f"{name} file: {stream.get('file')}"):
            path = os.path.join(out, match.group(1))
            check(match.group(1) == name + ".wav", f"{name} file name {match.group(1)}")
            check(os.path.getsize(path) == int(match.group(2)), f"{name}: size as the summary says")
            check_wav(path, int(delivered.group(2)))


def failing_runs(folder):
    cases = [
        (["--format=yuv"], 2, "--format wants yuy2, nv12, rgb32 or rgb24"),
        (["--duration=1s", "--size=1000x1000"], 2, "--size: HDVideo1's capture pin offers no YUY2 at 1000x1000"),
        (["--duration=1s", "--family=2"], 1, "board family 2 has no driver"),
        (["--output=" + os.path.join(folder, "a-file")], 2, "exists and is not a folder"),
    ]
    with open(os.path.join(folder, "a-file"), "w") as f:
        f.write("not a folder")
    for args, code, message in cases:
        result = run(args, folder)
        check(result.returncode == code, f"{args}: exit code {result.returncode}, not {code}")
        check(message in result.stderr, f"{args}: stderr {result.stderr!r} lacks {message!r}")
    result = run(["--list-boards", "--quiet"], folder)
    check(result.returncode == 0, f"--list-boards exit code {result.returncode}")
    check("bound to board family 1" in result.stdout and "refused" in result.stdout, "--list-boards output")


with tempfile.TemporaryDirectory() as empty:
    default_demo(empty)
with tempfile.TemporaryDirectory() as scratch:
    failing_runs(scratch)
for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
