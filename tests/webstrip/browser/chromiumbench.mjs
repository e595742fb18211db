// Times, in one Chromium run, a selection grab from the trigger to the agent's answer against the
// browser serialising the same selection alone (Range.cloneContents and XMLSerializer in the page),
// and the extension's reading of the page (injected into every frame) on its own.
// Prints {"baseline": [ms...], "read": [ms...], "grab": [ms...]}.
//
//   node chromiumbench.mjs '{"chromium":..., "extension":..., "profile":..., "url":..., "rounds": N}'
import { launchWithExtension } from "./chromiumwithextension.mjs";

const job = JSON.parse(process.argv[2]);
const { context, worker, page } = await launchWithExtension(job);
try {
    await page.goto(job.url);
    await page.evaluate(() => {
        const range = document.createRange();
        range.selectNodeContents(document.getElementById("content"));
        getSelection().removeAllRanges();
        getSelection().addRange(range);
    });
    const result = { baseline: [], read: [], grab: [] };
    for (let round = 0; round < job.rounds; ++round) {
        result.baseline.push(await page.evaluate(() => {
            const start = performance.now();
            new XMLSerializer().serializeToString(getSelection().getRangeAt(0).cloneContents());
            return performance.now() - start;
        }));
        result.read.push(await worker.evaluate(async () => {
            const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
            const start = performance.now();
            await chrome.scripting.executeScript({ target: { tabId: tab.id, allFrames: true }, func: readPage });
            return performance.now() - start;
        }));
        const grab = await worker.evaluate(async () => {
            const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
            const start = performance.now();
            const answer = await vistrel.grabSelection(tab);
            return { ms: performance.now() - start, answer };
        });
        if (!grab.answer.ok)
            throw new Error(`the grab failed: ${JSON.stringify(grab.answer)}`);
        result.grab.push(grab.ms);
    }
    process.stdout.write(JSON.stringify(result) + "\n");
} finally {
    await context.close();
}
