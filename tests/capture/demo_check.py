#!/usr/bin/env python3
# ostrel-capture as a user runs it: the default demo (3 s) in an empty folder, its files read back with Python's own
# zlib, a plain YUV4MPEG2 reader and the wave module, its counts checked against the rates of its inputs and against
# the files, and each video stream's processing time per frame present and in order; short runs on family 2's boards
# and of the demos of families 3, 4 and 5 (their multi-input boards, family 5's in the 12-bit transport); runs ended
# early by SIGTERM and by a full disk, which must leave whole files and a truthful summary; a second run into the
# first one's folder; the warnings; and the exit codes and messages of runs that must fail.
import os
import re
import resource
import signal
import struct
import subprocess
import sys
import tempfile
import time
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


class Y4m:
    """A YUV4MPEG2 file: its header fields and frames, read one luma plane at a time."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            line = f.readline(256)
        self.header_bytes = len(line)
        self.words = line.rstrip(b"\n").decode("ascii").split(" ")
        self.fields = {w[0]: w[1:] for w in self.words[1:]}
        self.width = int(self.fields.get("W", "0"))
        self.height = int(self.fields.get("H", "0"))
        self.luma = self.width * self.height
        chroma = {"422": (self.width + 1) // 2 * self.height, "420mpeg2": self.width // 2 * (self.height // 2),
                  "444": self.luma}.get(self.fields.get("C"), 0)
        self.record = 6 + self.luma + 2 * chroma  # "FRAME\n" and the three planes
        self.body = os.path.getsize(path) - self.header_bytes
        self.frames = self.body // self.record

    def luma_plane(self, index):
        with open(self.path, "rb") as f:
            f.seek(self.header_bytes + index * self.record)
            marker = f.read(6)
            check(marker == b"FRAME\n", f"{self.path}: frame {index} starts with FRAME")
            return f.read(self.luma)


def check_y4m(path, width, height, chroma):
    """The file's header as the stream's format says; returns the file, whose body holds whole frames only."""
    y4m = Y4m(path)
    check(y4m.words[0] == "YUV4MPEG2", f"{path}: signature")
    check((y4m.width, y4m.height) == (width, height), f"{path}: size in {y4m.words}")
    check(y4m.fields.get("C") == chroma, f"{path}: chroma in {y4m.words}")
    check(y4m.fields.get("I") == "p" and y4m.fields.get("A") == "1:1", f"{path}: interlace and aspect in {y4m.words}")
    check(re.fullmatch(r"\d+:\d+", y4m.fields.get("F", "")) is not None, f"{path}: rate in {y4m.words}")
    check(y4m.body % y4m.record == 0, f"{path}: {y4m.body} bytes after the header are not whole frames of {y4m.record}")
    return y4m


def stamp(luma, width, height, input_width=1920, input_height=1080):
    """The frame number and channel that the test picture stamps into its top-left cells (8 x 8 pixels each, bit i of
    the frame number in cell i, bit j of the channel in cell 32 + j; white is a one), read at the cells' centres,
    scaled from the input's size to the frame's."""
    y = 4 * height // input_height
    bits = [luma[y * width + (8 * cell + 4) * width // input_width] >= 128 for cell in range(36)]
    return sum(b << i for i, b in enumerate(bits[:32])), sum(b << j for j, b in enumerate(bits[32:]))


def mostly_black(luma, width, height):
    """A message frame by the summary's rule: of the pixels every 8th column of every 8th row, at least three
    quarters have a luma below 32."""
    samples = [luma[y * width + x] for y in range(4, height, 8) for x in range(4, width, 8)]
    return sum(1 for v in samples if v < 32) * 4 >= 3 * len(samples)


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


# The polling thread visits each input twice per 50 ms pass on a two-input board (once per channel's check of all
# inputs) and sets a no-signal channel's shared wake counter going; a single client is woken at every 11th visit.
NO_SIGNAL_WAKES_PER_SECOND = 2 * 20 / 11
# A stream keeps at least this share of the frames its source offers over the capture: a busy machine may cost a
# few, a driver that drops or stalls costs many more.
KEPT_SHARE = 0.8


def sanitized(tool):
    """Whether the tool was built with AddressSanitizer or ThreadSanitizer: every copy is then many times slower, and
    the simulated board itself falls behind its timeline at full HD, so the driver's rates cannot be judged."""
    with open(tool, "rb") as f:
        image = f.read()
    return b"__asan_init" in image or b"__tsan_init" in image


def stamp_gaps(stream):
    """The summary's count of frame numbers missing between consecutive pictures ('-', nothing to compare, is 0), or
    None."""
    match = re.match(r"^\d+ \(driver \d+, frame numbers (\d+|-), time stamps (\d+|-), after the last frame \d+\)$",
                     stream.get("dropped", ""))
    return None if not match else 0 if match.group(1) == "-" else int(match.group(1))


FILE_LINE = re.compile(r"^(\S+) \((\d+) frames at ([\d.]+) fps, (\d+) bytes(?:, (\d+) frames not written: the writes "
                       r"fell behind)?\)$")
AUDIO_FILE_LINE = re.compile(r"^(\S+) \([\d.]+ s of samples, (\d+) bytes(?:, (\d+) bytes not written: the writes fell "
                             r"behind)?\)$")


def check_files_as_summarised(out, streams, audio, what):
    """Every file the summary names holds what it says, and whole frames only: the .y4m files as many frames as the
    summary counts, at the rate it gives, and the .wav files the sizes in their headers."""
    for name, stream in streams.items():
        match = FILE_LINE.match(stream.get("file", ""))
        if not check(match is not None, f"{what}: {name} file: {stream.get('file')}"):
            continue
        path = os.path.join(out, match.group(1))
        check(os.path.getsize(path) == int(match.group(4)), f"{what}: {name}: size as the summary says")
        y4m = Y4m(path)
        check(y4m.body % y4m.record == 0, f"{what}: {path}: {y4m.body} bytes are not whole frames of {y4m.record}")
        check(y4m.frames == int(match.group(2)), f"{what}: {name}: {y4m.frames} frames, the summary says {match.group(2)}")
        num, den = (int(v) for v in y4m.fields.get("F", "0:1").split(":"))
        check(den > 0 and abs(num / den - float(match.group(3))) < 0.01,
              f"{what}: {name}: header rate {y4m.fields.get('F')}, the summary says {match.group(3)} fps")
    for name, stream in audio.items():
        match = AUDIO_FILE_LINE.match(stream.get("file", ""))
        if check(match is not None, f"{what}: {name} file: {stream.get('file')}"):
            path = os.path.join(out, match.group(1))
            check(os.path.getsize(path) == int(match.group(2)), f"{what}: {name}: size as the summary says")
            check_wav(path, int(match.group(2)) - 44)


PROCESSING_LINE = re.compile(r"^median (\d+\.\d\d) ms, worst (\d+\.\d\d) ms per frame \((\d+) frames?\)$")


def check_processing(streams, what):
    """Each video stream gives the driver's processing time per frame: a median no larger than the worst, over at
    least the frames the stream delivered (the pin may have filled one more as the tool stopped reading), or says
    that it delivered none. The times themselves are the machine's and are not judged."""
    for name, stream in streams.items():
        line = stream.get("processing", "")
        delivered = leading_int(stream.get("delivered", ""))
        if line == "no frame delivered":
            check(delivered == 0, f"{what}: {name} processing: {line}, but delivered {stream.get('delivered')}")
            continue
        match = PROCESSING_LINE.match(line)
        if not check(match is not None, f"{what}: {name} processing: {line!r}"):
            continue
        median, worst, frames = float(match.group(1)), float(match.group(2)), int(match.group(3))
        check(0 < worst and median <= worst, f"{what}: {name} processing: {line}")
        check(delivered is not None and 0 < frames and delivered <= frames,
              f"{what}: {name} processing: {line}, delivered {stream.get('delivered')}")


def seconds(text):
    match = re.match(r"^([\d.]+) s$", text)
    return float(match.group(1)) if match else None


def default_demo(folder):
    """Runs the default demo in `folder` and checks what it wrote; returns the streams that kept fewer frames than
    their source offers (judged only apart from the other checks, which fail at once)."""
    shortfalls = []
    result = run(EXTRA_ARGS, folder)
    check(result.returncode == 0, f"default demo exit code {result.returncode}: {result.stderr}")
    out = os.path.join(folder, "capture-output")
    expected = {"hdvideo1-capture.y4m", "hdvideo1-preview.y4m", "hdvideo2-capture.y4m", "hdaudio1.wav", "hdaudio2.wav",
                "contact-sheet.png", "summary.txt"}
    check(set(os.listdir(folder)) == {"capture-output"}, f"only capture-output/ is written: {os.listdir(folder)}")
    if not check(os.path.isdir(out) and set(os.listdir(out)) == expected, f"files: {os.listdir(out) if os.path.isdir(out) else None}"):
        return shortfalls
    with open(os.path.join(out, "summary.txt")) as f:
        text = f.read()
    check(text in result.stdout, "the summary is printed as written")
    top, streams, audio = parse_summary(text)
    check(top.get("board", "").startswith("PCI\\VEN_1E7B&DEV_1101"), f"board: {top.get('board')}")
    input1 = next((a.split("=", 1)[1] for a in EXTRA_ARGS if a.startswith("--input1=")), "1920x1080p60")
    check(top.get("input 1", "").startswith(input1 + " "), f"input 1: {top.get('input 1')}")
    check(top.get("input 2", "").startswith("no signal"), f"input 2: {top.get('input 2')}")
    input_rate = int(re.match(r"^\d+x\d+[pi](\d+)", input1).group(1))

    asked, captured = (top.get("duration", "").split(", ") + [""])[:2]
    check(asked == "3 s asked", f"duration: {top.get('duration')}")
    captured_s = seconds(captured.removesuffix(" captured")) if captured.endswith(" captured") else None
    if not check(captured_s is not None and captured_s > 0, f"duration: {top.get('duration')}"):
        return shortfalls
    check(top.get("y4m files", "").startswith("every 6th delivered frame"), f"y4m files: {top.get('y4m files')}")
    every = 6

    # Per stream: format, file geometry, what its source offers a second (the worker paces each pin at the input's
    # pictures, not at the format's rate) and what it shows: stamped pictures at the input's own size, pictures,
    # or message frames.
    formats = {
        "hdvideo1-capture": ("YUY2 1920x1080 at 60 fps", 1920, 1080, "422", input_rate, "stamped"),
        "hdvideo1-preview": ("NV12 1280x720 at 60 fps", 1280, 720, "420mpeg2", input_rate, "stamped"),
        "hdvideo2-capture":
            ("YUY2 1920x1080 at 60 fps", 1920, 1080, "422", NO_SIGNAL_WAKES_PER_SECOND, "messages"),
    }
    check(set(streams) == set(formats), f"streams: {sorted(streams)}")
    paced = not sanitized(TOOL)
    for name, (format_text, width, height, chroma, per_second, shows) in formats.items():
        stream = streams.get(name, {})
        check(stream.get("format", "").startswith(format_text), f"{name} format: {stream.get('format')}")
        keys = ("delivered", "pictures", "repeated", "message frames", "dropped", "incomplete reads", "failed reads")
        counts = {key: leading_int(stream.get(key, "")) for key in keys}
        if not check(None not in counts.values(), f"{name} counts: {stream}"):
            continue
        check(stream.get("failed reads") == "0", f"{name} failed reads: {stream.get('failed reads')}")
        delivered, pictures, messages = counts["delivered"], counts["pictures"], counts["message frames"]
        check(pictures + messages == delivered, f"{name}: {pictures} pictures and {messages} messages of {delivered}")
        least = int(KEPT_SHARE * per_second * captured_s) if paced else 1
        if delivered < least:
            shortfalls.append(f"{name}: {delivered} frames delivered, fewer than {least}")
        if shows == "messages":
            check(messages == delivered, f"{name}: {pictures} pictures from an input without signal")
        else:
            check(messages == 0, f"{name}: {messages} message frames from an input with signal")
        if shows == "stamped":
            check(stream.get("pictures") == f"{pictures} ({pictures} with a readable stamp)",
                  f"{name} pictures: {stream.get('pictures')}")

        match = FILE_LINE.match(stream.get("file", ""))
        if not check(match is not None, f"{name} file: {stream.get('file')}"):
            continue
        path = os.path.join(out, match.group(1))
        check(match.group(1) == name + ".y4m", f"{name} file name {match.group(1)}")
        y4m = check_y4m(path, width, height, chroma)
        not_written = int(match.group(5) or 0)
        check(y4m.frames + not_written == (delivered + every - 1) // every,
              f"{name}: {y4m.frames} frames in the file and {not_written} not written for every {every}th of "
              f"{delivered} delivered")
        if shows == "messages":
            check(all(mostly_black(y4m.luma_plane(i), width, height) for i in range(y4m.frames)),
                  f"{name}: a frame in the file that is no message frame")
        elif shows == "stamped" and not_written == 0:
            check_stamp_steps(name, [stamp(y4m.luma_plane(i), width, height) for i in range(y4m.frames)], every, stream,
                              paced)
    check_files_as_summarised(out, streams, audio, "default demo")
    check_processing(streams, "default demo")
    check_png(os.path.join(out, "contact-sheet.png"))
    check(set(audio) == {"hdaudio1", "hdaudio2"}, f"audio streams: {sorted(audio)}")
    for name in ("hdaudio1", "hdaudio2"):
        stream = audio.get(name, {})
        check(stream.get("format", "").startswith("PCM 2 channels, 48000 Hz, 16 bits"), f"{name} format: {stream.get('format')}")
        for key in ("audio", "silence", "counter breaks"):
            check(leading_int(stream.get(key, "")) is not None, f"{name} {key}: {stream.get(key)}")
        check(stream.get("failed reads") == "0", f"{name} failed reads: {stream.get('failed reads')}")
        delivered = re.match(r"^(\d+) buffers, (\d+) bytes$", stream.get("delivered", ""))
        match = AUDIO_FILE_LINE.match(stream.get("file", ""))
        if check(match is not None and delivered is not None, f"{name} file: {stream.get('file')}"):
            check(match.group(1) == name + ".wav", f"{name} file name {match.group(1)}")
            check(int(match.group(2)) - 44 + int(match.group(3) or 0) == int(delivered.group(2)),
                  f"{name}: {stream.get('file')} for {stream.get('delivered')}")
    return shortfalls


def check_stamp_steps(name, stamps, every, stream, paced):
    """The file's pictures are every `every`th delivered picture: their stamps rise by `every` input pictures, and by
    more only as far as the summary counts pictures missing between consecutive ones. Under a sanitizer the simulated
    board skips frame numbers itself when it falls behind its timeline, which no driver can count: there the stamps
    need only rise."""
    check(all(channel == 0 for _, channel in stamps), f"{name}: stamps of another channel in {stamps}")
    frames = [frame for frame, _ in stamps]
    steps = [b - a for a, b in zip(frames, frames[1:])]
    check(all(step >= every for step in steps), f"{name}: stamps {frames} step by less than {every}")
    gaps = stamp_gaps(stream)
    if not check(gaps is not None, f"{name} dropped: {stream.get('dropped')}") or not paced:
        return
    check(sum(step - every for step in steps) <= gaps,
          f"{name}: stamps {frames} skip more than the {gaps} gaps counted")


def failing_runs(folder):
    cases = [
        (["--format=yuv"], 2, "--format wants yuy2, nv12, rgb32 or rgb24"),
        (["--duration=1s", "--size=1000x1000"], 2, "--size: HDVideo1's capture pin offers no YUY2 at 1000x1000"),
        (["--duration=1s", "--family=6", "--preview=nv12:1280x720"], 2, "--preview: HDVideo1 has no preview pin"),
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
    for device in ("1201", "1202", "1203", "1204", "1205"):
        check(re.search(rf"^PCI\\VEN_1E7B&DEV_{device}\S* +bound to board family 2, start STATUS_SUCCESS ",
                        result.stdout, re.MULTILINE) is not None, f"--list-boards: DEV_{device} bound to family 2")
    for vendor, device, family in (("1E7B", "1301", 3), ("1E7B", "1302", 3), ("1E7B", "1401", 4), ("1E7B", "1501", 5),
                                   ("1E7B", "1601", 6), ("1E7A", "1701", 7), ("1E7B", "1801", 8),
                                   ("1E7B", "1901", 9), ("1E7B", "1902", 9)):
        bound = rf"^PCI\\VEN_{vendor}&DEV_{device}\S* +bound to board family {family}, start STATUS_SUCCESS "
        check(re.search(bound, result.stdout, re.MULTILINE) is not None,
              f"--list-boards: DEV_{device} bound to family {family}")


def family2_runs(folder):
    """Family 2's first board and its line-in model, one second each, with the board's default input (3840x2160p60, or
    the slower input a sanitizer build passes): the capture pin at the input's size, the preview, the embedded audio
    and, on the line-in model, the line-in, each delivering whole frames or buffers that the files hold."""
    input1 = next((a.split("=", 1)[1] for a in EXTRA_ARGS if a.startswith("--input1=")), "3840x2160p60")
    width, height = (int(v) for v in re.match(r"^(\d+)x(\d+)", input1).groups())
    for board, device, audio_names in (("--family=2", "1201", {"hdaudio1"}),
                                       ("--hardware-id=1205", "1205", {"hdaudio1", "linein1"})):
        what = f"family 2 run {board}"
        out = os.path.join(folder, "family2-" + device)
        result = run([board, "--duration=1s", "--quiet", "--output=" + out] + EXTRA_ARGS, folder)
        if not check(result.returncode == 0, f"{what}: exit code {result.returncode}: {result.stderr}"):
            continue
        expected = {"hdvideo1-capture.y4m", "hdvideo1-preview.y4m", "contact-sheet.png", "summary.txt"}
        expected |= {name + ".wav" for name in audio_names}
        check(set(os.listdir(out)) == expected, f"{what}: files {sorted(os.listdir(out))}")
        top, streams, audio = read_summary(out, what)
        check(top.get("board", "").startswith(f"PCI\\VEN_1E7B&DEV_{device}") and "board family 2" in top.get("board", ""),
              f"{what}: board {top.get('board')}")
        check(top.get("input 1", "").startswith(input1 + " "), f"{what}: input 1 {top.get('input 1')}")
        formats = {"hdvideo1-capture": f"YUY2 {width}x{height} at 60 fps", "hdvideo1-preview": "NV12 1280x720 at 60 fps"}
        check(set(streams) == set(formats), f"{what}: streams {sorted(streams)}")
        for name, format_text in formats.items():
            stream = streams.get(name, {})
            check(stream.get("format", "").startswith(format_text), f"{what}: {name} format {stream.get('format')}")
            delivered = leading_int(stream.get("delivered", ""))
            check(delivered is not None and delivered > 0, f"{what}: {name} delivered {stream.get('delivered')}")
            check(stream.get("message frames") == "0", f"{what}: {name} message frames {stream.get('message frames')}")
            check(stream.get("failed reads") == "0", f"{what}: {name} failed reads {stream.get('failed reads')}")
        pictures = leading_int(streams.get("hdvideo1-capture", {}).get("pictures", ""))
        check(streams.get("hdvideo1-capture", {}).get("pictures") == f"{pictures} ({pictures} with a readable stamp)",
              f"{what}: capture pictures {streams.get('hdvideo1-capture', {}).get('pictures')}")
        check(set(audio) == audio_names, f"{what}: audio streams {sorted(audio)}")
        for name in audio_names:
            stream = audio.get(name, {})
            check(stream.get("format", "").startswith("PCM 2 channels, 48000 Hz, 16 bits"),
                  f"{what}: {name} format {stream.get('format')}")
            check(stream.get("failed reads") == "0", f"{what}: {name} failed reads {stream.get('failed reads')}")
        check_files_as_summarised(out, streams, audio, what)
        check_processing(streams, what)
        check_png(os.path.join(out, "contact-sheet.png"))


def read_summary(out, what):
    path = os.path.join(out, "summary.txt")
    if not check(os.path.isfile(path), f"{what}: no summary.txt in {os.listdir(out) if os.path.isdir(out) else out}"):
        return {}, {}, {}
    with open(path) as f:
        return parse_summary(f.read())


def interrupted_run(folder):
    """SIGTERM in the middle of a long capture: the run ends early with 128 + SIGTERM, its files whole and as the
    summary describes them, and the summary says it was interrupted."""
    out = os.path.join(folder, "interrupted")
    tool = subprocess.Popen([TOOL, "--duration=60s", "--output=" + out] + EXTRA_ARGS, cwd=folder, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    # Progress lines come once a second once the capture runs (the output is no terminal).
    for line in tool.stdout:
        if line.startswith("capturing"):
            break
    tool.send_signal(signal.SIGTERM)
    try:
        stdout, stderr = tool.communicate(timeout=300)
    except subprocess.TimeoutExpired:
        tool.kill()
        check(False, "interrupted run: the tool did not end after SIGTERM")
        return
    check(tool.returncode == 128 + signal.SIGTERM, f"interrupted run: exit code {tool.returncode}: {stderr}")
    top, streams, audio = read_summary(out, "interrupted run")
    check(top.get("outcome", "").startswith("interrupted by SIGTERM after "), f"interrupted run: outcome {top.get('outcome')}")
    check(re.match(r"^60 s asked, [\d.]+ s captured$", top.get("duration", "")) is not None and
          seconds(top.get("duration", "").split(", ")[-1].removesuffix(" captured")) < 60,
          f"interrupted run: duration {top.get('duration')}")
    check(len(streams) == 3 and len(audio) == 2, f"interrupted run: streams {sorted(streams)} {sorted(audio)}")
    check_files_as_summarised(out, streams, audio, "interrupted run")
    check_processing(streams, "interrupted run")
    check("outcome: interrupted by SIGTERM" in stdout, "interrupted run: the summary is printed")


def full_disk_run(folder):
    """A disk that fills (a file-size limit below one full-HD frame): the run stops, exits 1 naming the failed write,
    keeps every file whole, and its summary claims only what is on disk."""
    out = os.path.join(folder, "full")

    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # writes past the limit then fail with EFBIG
        resource.setrlimit(resource.RLIMIT_FSIZE, (3_000_000, 3_000_000))

    result = subprocess.run([TOOL, "--duration=20s", "--quiet", "--output=" + out] + EXTRA_ARGS, cwd=folder,
                            capture_output=True, text=True, timeout=600, preexec_fn=limit_file_size)
    check(result.returncode == 1, f"full disk: exit code {result.returncode}: {result.stderr}")
    # Whichever full-HD stream delivers first fills the disk: each frame is larger than the limit.
    failed = re.search(r"writing \S*/(hdvideo\d-capture)\.y4m failed: File too large", result.stderr)
    check(failed is not None, f"full disk: stderr {result.stderr!r}")
    top, streams, audio = read_summary(out, "full disk")
    check(re.match(r"^stopped after [\d.]+ s: writing \S*hdvideo\d-capture\.y4m failed: File too large$",
                   top.get("outcome", "")) is not None, f"full disk: outcome {top.get('outcome')}")
    if failed:
        name = failed.group(1)
        check(streams.get(name, {}).get("file", "").startswith(name + ".y4m (0 frames "),
              f"full disk: {streams.get(name, {}).get('file')}")
    check_files_as_summarised(out, streams, audio, "full disk")
    check_processing(streams, "full disk")


def rerun_and_warnings(folder):
    """A second run into the folder of a first one: the first run's files that the second does not write (the
    preview's) are gone, not mixed in. The second run's settings value sets the bit the driver does not read, and its
    input 1 is one the driver does not take: both are said on stderr and in the summary, and the run goes on."""
    out = os.path.join(folder, "again")
    first = run(["--duration=500ms", "--quiet", "--output=" + out] + EXTRA_ARGS, folder)
    check(first.returncode == 0, f"first run: exit code {first.returncode}: {first.stderr}")
    check(os.path.exists(os.path.join(out, "hdvideo1-preview.y4m")), "first run: the preview's file")
    with open(os.path.join(out, "my-notes.txt"), "w") as f:
        f.write("not the tool's")
    second = run(["--duration=500ms", "--quiet", "--preview=none", "--settings=2", "--input1=1921x1080p60",
                  "--output=" + out], folder)
    check(second.returncode == 0, f"second run: exit code {second.returncode}: {second.stderr}")
    check(sorted(os.listdir(out)) == ["contact-sheet.png", "hdaudio1.wav", "hdaudio2.wav", "hdvideo1-capture.y4m",
                                      "hdvideo2-capture.y4m", "my-notes.txt", "summary.txt"],
          f"second run: files {sorted(os.listdir(out))}")
    with open(os.path.join(out, "summary.txt")) as f:
        text = f.read()
    check("earlier run's files removed: " in text and "hdvideo1-preview.y4m" in text, "second run: removal said")
    for warning in ("sets bit 1 (2, the MFT camera option): Tessel stores it, but the driver does not read it",
                    "input 1 is 1921x1080p60, but the driver reports no valid input"):
        check(warning in second.stderr, f"second run: stderr lacks {warning!r}: {second.stderr!r}")
        check("warning: --settings" in text and warning in text, f"second run: summary lacks {warning!r}")


# The families' demos as `--family=N` alone starts them: the board and its transport; per input, as the summary names
# it, what the driver reported, its capture pin's format and what it shows ("stamped": pictures whose frame numbers
# and channel are read, "pictures": pictures whose stamps the scaling leaves unread, "messages": message frames only);
# input 1's preview pin; and the audio streams. Under a sanitizer the runs of full-HD and 4K inputs take each input at
# 6 pictures a second, as the default demo's input 1 under ThreadSanitizer, so that the runs and the boards'
# teardown stay short; the pins offer no format at that rate, so their formats stay the same.
FAMILY_DEMOS = {
    # Family 3's four-input model: fields become 480-line frames and a progressive frame's last row is black, so the
    # pictures are the board's (stamps read) though not its bytes. Its preview's 640x480 is not the input's shape.
    # The model has no audio.
    3: {"device": "1302", "transport": "yuy2", "slowed": False,
        "inputs": [("720x480i60", "720x480", "YUY2 720x480 at 60 fps", "stamped"),
                   ("720x576p50", "720x576", "YUY2 720x576 at 50 fps", "stamped"),
                   ("no signal", "no valid input", "YUY2 720x480 at 60 fps", "messages"),
                   ("720x480p60", "720x480", "YUY2 720x480 at 60 fps", "stamped")],
        "preview": ("NV12 640x480 at 60 fps", "pictures"), "audio": set()},
    # Family 4's board, both inputs streaming: each frame arrives in two parts in blocks of their own, and channel
    # 1's audio sits at the end of channel 0's second block. The preview is scaled as YUY2, then converted.
    4: {"device": "1401", "transport": "yuy2", "slowed": True,
        "inputs": [("1920x1080p60", "1920x1080", "YUY2 1920x1080 at 60 fps", "stamped"),
                   ("1920x1080p60", "1920x1080", "YUY2 1920x1080 at 60 fps", "stamped")],
        "preview": ("NV12 1280x720 at 60 fps", "stamped"), "audio": {"hdaudio1", "hdaudio2"}},
    # Family 5's board in the 12-bit transport, in which a 3840x2160 frame fits a channel's block. The preview of the
    # 4K input is a third of its size: its stamps' cells are too small to read.
    5: {"device": "1501", "transport": "12bit", "slowed": True,
        "inputs": [("3840x2160p30", "3840x2160", "YUY2 3840x2160 at 30 fps", "stamped"),
                   ("1920x1080p60", "1920x1080", "YUY2 1920x1080 at 60 fps", "stamped"),
                   ("1920x1080i60", "1920x1080", "YUY2 1920x1080 at 60 fps", "stamped"),
                   ("no signal", "no valid input", "YUY2 1920x1080 at 60 fps", "messages")],
        "preview": ("NV12 1280x720 at 30 fps", "pictures"), "audio": {"hdaudio1", "hdaudio2", "hdaudio3", "hdaudio4"}},
    # Family 6's eight-input board: every input into its capture pin at once (its filters have no preview pin), the
    # input without signal as text over colour bars, and the audio of all eight inputs in whole blocks.
    6: {"device": "1601", "transport": "yuy2", "slowed": True,
        "inputs": [("1920x1080p60", "1920x1080", "YUY2 1920x1080 at 60 fps", "stamped"),
                   ("1920x1080i60", "1920x1080", "YUY2 1920x1080 at 60 fps", "stamped"),
                   ("no signal", "no valid input", "YUY2 1920x1080 at 60 fps", "messages"),
                   ("1280x720p60", "1280x720", "YUY2 1280x720 at 60 fps", "stamped"),
                   ("1920x1200p60", "1920x1200", "YUY2 1920x1200 at 60 fps", "stamped"),
                   ("1024x768p60", "1024x768", "YUY2 1024x768 at 60 fps", "stamped"),
                   ("720x576p50", "720x576", "YUY2 720x576 at 50 fps", "stamped"),
                   ("1280x1024p60", "1280x1024", "YUY2 1280x1024 at 60 fps", "stamped")],
        "preview": None, "audio": {f"hdaudio{n}" for n in range(1, 9)}},
    # Family 7's eight-input board of the older generation (its own vendor ID) at a fixed frame rate: the inputs the
    # family shows at their own sizes carry their stamps; fields, a size it does not convert and no signal are text
    # over colour bars. The board has no audio.
    7: {"device": "1701", "vendor": "1E7A", "transport": "yuy2", "slowed": True,
        "inputs": [("1920x1080p60", "1920x1080", "YUY2 1920x1080 at 60 fps", "stamped"),
                   ("1920x1080i60", "1920x1080", "YUY2 1920x1080 at 60 fps", "messages"),
                   ("no signal", "no valid input", "YUY2 1920x1080 at 60 fps", "messages"),
                   ("1280x720p60", "1280x720", "YUY2 1280x720 at 60 fps", "stamped"),
                   ("800x600p60", "800x600", "YUY2 800x600 at 60 fps", "stamped"),
                   ("1024x768p60", "1024x768", "YUY2 1920x1080 at 60 fps", "messages"),
                   ("720x576p50", "720x576", "YUY2 1920x1080 at 50 fps", "messages"),
                   ("1920x1080p30", "1920x1080", "YUY2 1920x1080 at 30 fps", "stamped")],
        "preview": None, "audio": set()},
}
SANITIZER_INPUT_RATE = 6


def family_run(folder, family):
    """`--family=N` for one second with no other board or preview option: each input's capture pin at its input's
    size, input 1's preview where the family's filters have one, and the audio of the family's inputs. Every stream
    delivers whole frames, which the files hold; the pictures of an input with signal show that input's channel and
    rising frame numbers, and an input without signal delivers message frames only."""
    demo = FAMILY_DEMOS[family]
    what = f"family {family} run"
    out = os.path.join(folder, f"family{family}")
    inputs = list(demo["inputs"])
    args = [f"--family={family}", "--duration=1s", "--quiet", "--output=" + out]
    if demo["slowed"] and sanitized(TOOL):
        # At the slower rate, which no range offers, a pin takes its size's first range: only the size is checked.
        for n, (text, reported, format_text, shows) in enumerate(inputs, 1):
            if text != "no signal":
                inputs[n - 1] = (re.sub(r"\d+$", str(SANITIZER_INPUT_RATE), text), reported,
                                 format_text.split(" at ")[0], shows)
                args.append(f"--input{n}={inputs[n - 1][0]}")
    result = run(args, folder)
    if not check(result.returncode == 0, f"{what}: exit code {result.returncode}: {result.stderr}"):
        return
    # Per stream: its format, what it shows, and the input whose stamps it carries.
    formats = {f"hdvideo{n}-capture": (format_text, shows, text) for n, (text, _, format_text, shows) in
               enumerate(inputs, 1)}
    if demo["preview"] is not None:
        formats["hdvideo1-preview"] = demo["preview"] + (inputs[0][0],)
    expected = {name + ".y4m" for name in formats} | {name + ".wav" for name in demo["audio"]}
    check(set(os.listdir(out)) == expected | {"contact-sheet.png", "summary.txt"}, f"{what}: files {sorted(os.listdir(out))}")
    top, streams, audio = read_summary(out, what)
    board = f"PCI\\VEN_{demo.get('vendor', '1E7B')}&DEV_{demo['device']}"
    check(top.get("board", "").startswith(board) and
          f"board family {family}, {len(inputs)} video inputs" in top.get("board", ""), f"{what}: board {top.get('board')}")
    check(top.get("transport") == demo["transport"], f"{what}: transport {top.get('transport')}")
    for n, (text, reported, _, _) in enumerate(inputs, 1):
        key = f"input {n}"
        check(top.get(key, "") == f"{text} (the driver reported {reported})", f"{what}: {key} {top.get(key)}")
    check(set(streams) == set(formats), f"{what}: streams {sorted(streams)}")
    for name, (format_text, shows, input_text) in formats.items():
        stream = streams.get(name, {})
        check(stream.get("format", "").startswith(format_text), f"{what}: {name} format {stream.get('format')}")
        delivered = leading_int(stream.get("delivered", ""))
        check(delivered is not None and delivered > 0, f"{what}: {name} delivered {stream.get('delivered')}")
        check(stream.get("failed reads") == "0", f"{what}: {name} failed reads {stream.get('failed reads')}")
        pictures = leading_int(stream.get("pictures", ""))
        if shows == "messages":
            check(pictures == 0, f"{what}: {name} pictures {stream.get('pictures')}")
            check(stream.get("message frames") == stream.get("delivered"),
                  f"{what}: {name} message frames {stream.get('message frames')}")
            continue
        check(stream.get("message frames") == "0", f"{what}: {name} message frames {stream.get('message frames')}")
        if shows == "stamped":
            check(stream.get("pictures") == f"{pictures} ({pictures} with a readable stamp)",
                  f"{what}: {name} pictures {stream.get('pictures')}")
            check_channel_stamps(out, name, input_text, int(name[len("hdvideo")]) - 1, what)
    check(set(audio) == demo["audio"], f"{what}: audio streams {sorted(audio)}")
    for name, stream in audio.items():
        check(stream.get("format", "").startswith("PCM 2 channels, 48000 Hz, 16 bits"),
              f"{what}: {name} format {stream.get('format')}")
        delivered = re.match(r"^(\d+) buffers", stream.get("delivered", ""))
        check(delivered is not None and int(delivered.group(1)) > 0, f"{what}: {name} delivered {stream.get('delivered')}")
        check(stream.get("failed reads") == "0", f"{what}: {name} failed reads {stream.get('failed reads')}")
    check_files_as_summarised(out, streams, audio, what)
    check_processing(streams, what)
    check_png(os.path.join(out, "contact-sheet.png"))


def check_channel_stamps(out, name, input_text, channel, what):
    """The pictures in the stream's file carry the stamps of their own input's channel, with frame numbers that never
    fall from one picture to the next (a pin at a fixed frame rate repeats a picture when the board falls behind): a
    frame of another channel, or a buffer delivered out of turn, shows here."""
    width, height = (int(v) for v in re.match(r"^(\d+)x(\d+)", input_text).groups())
    y4m = Y4m(os.path.join(out, name + ".y4m"))
    stamps = [stamp(y4m.luma_plane(i), y4m.width, y4m.height, width, height) for i in range(y4m.frames)]
    check(all(c == channel for _, c in stamps), f"{what}: {name}: stamps {stamps} not all of channel {channel}")
    frames = [f for f, _ in stamps]
    check(all(a <= b for a, b in zip(frames, frames[1:])), f"{what}: {name}: frame numbers {frames} fall")


# A burst of load on a shared machine can cut a whole run's frame counts, so a run that falls short of the rates is
# run again, up to three times, as long as every other check holds.
for attempt in range(3):
    with tempfile.TemporaryDirectory() as empty:
        shortfalls = default_demo(empty)
    if not shortfalls or failures:
        break
failures.extend(shortfalls)
with tempfile.TemporaryDirectory() as scratch:
    failing_runs(scratch)
    family2_runs(scratch)
    for family in FAMILY_DEMOS:
        family_run(scratch, family)
    interrupted_run(scratch)
    full_disk_run(scratch)
    rerun_and_warnings(scratch)
for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
