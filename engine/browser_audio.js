// The page side of the browser's sound (see browser_audio.h): start() from
// the page's first touch, state(), need() and push() from the frame. The
// worklet's code travels as a blob, so it needs no file of its own and works
// offline.
Module.dalgonaAudio = (function () {
  const feed = `
    class DalgonaFeed extends AudioWorkletProcessor {
      constructor() {
        super();
        this.chunks = []; this.head = 0; this.queued = 0; this.played = 0; this.quanta = 0;
        this.port.onmessage = (e) => {
          this.chunks.push(e.data); this.queued += e.data.length;
          // Far ahead (the page stalled, then caught up): the oldest goes.
          while (this.queued > 22050 && this.chunks.length > 1) {
            const left = this.chunks.shift().length - this.head;
            this.queued -= left; this.played += left; this.head = 0;
          }
        };
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        let i = 0;
        while (i < out.length && this.chunks.length) {
          const c = this.chunks[0];
          const k = Math.min(out.length - i, c.length - this.head);
          out.set(c.subarray(this.head, this.head + k), i);
          i += k; this.head += k;
          if (this.head >= c.length) { this.chunks.shift(); this.head = 0; }
        }
        out.fill(0, i);
        this.queued -= i; this.played += i;
        if (++this.quanta % 8 === 0) this.port.postMessage(this.played);
        return true;
      }
    }
    registerProcessor("dalgona-feed", DalgonaFeed);`;
  const audio = { ctx: null, node: null, sent: 0, played: 0, rate: 44100, lead: 4096 };
  audio.configure = function (rate, lead) { audio.rate = rate; audio.lead = lead; };
  audio.start = function () {
    if (!audio.ctx) {
      const AC = window.AudioContext || window.webkitAudioContext;
      if (!AC || !window.AudioWorkletNode) return;
      audio.ctx = new AC({ sampleRate: audio.rate, latencyHint: "interactive" });
      const url = URL.createObjectURL(new Blob([feed], { type: "text/javascript" }));
      audio.ctx.audioWorklet.addModule(url).then(function () {
        audio.node = new AudioWorkletNode(audio.ctx, "dalgona-feed",
                                          { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
        audio.node.port.onmessage = function (e) { audio.played = e.data; };
        audio.node.connect(audio.ctx.destination);
      }, function (err) { console.log("dalgona: no sound: " + err); });
    }
    if (audio.ctx.state !== "running") audio.ctx.resume();
  };
  // Before the first touch there is no context at all, so nothing can sound.
  audio.state = function () { return audio.ctx ? audio.ctx.state : "suspended"; };
  // Samples the worklet wants now; -1 while nothing plays them.
  audio.need = function () {
    if (!audio.node || audio.ctx.state !== "running") return -1;
    return audio.lead - (audio.sent - audio.played);
  };
  audio.push = function (ptr, n) {
    const chunk = HEAPF32.slice(ptr >> 2, (ptr >> 2) + n);
    audio.node.port.postMessage(chunk, [chunk.buffer]);
    audio.sent += n;
  };
  return audio;
})();
