// Opens a page in Debian's Chromium (headless, as root) with the Vistrel extension loaded unpacked,
// prepares what the user would (a selection in the page or in a frame), then calls the function the
// context menu calls, in the extension's own service worker. Prints the grab's answer and the
// selection's links as the page then has them, as JSON.
//
//   node chromiumgrab.mjs '{"chromium":..., "extension":..., "profile":..., "url":...,
//                           "select": {"frame": null | "name", "selector": "#id"},
//                           "info": {"mediaType": "image", "srcUrl": "..."}}'
import { launchWithExtension } from "./chromiumwithextension.mjs";

const job = JSON.parse(process.argv[2]);
const { context, worker, page } = await launchWithExtension(job);
try {
    await page.goto(job.url);
    if (job.select) {
        const frame = job.select.frame ? page.frame({ name: job.select.frame }) : page.mainFrame();
        await frame.locator(job.select.selector).waitFor();
        await frame.evaluate((selector) => {
            const range = document.createRange();
            range.selectNodeContents(document.querySelector(selector));
            getSelection().removeAllRanges();
            getSelection().addRange(range);
        }, job.select.selector);
    }
    await page.bringToFront();
    const answer = await worker.evaluate(async (info) => {
        const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
        return vistrel.grabIt(info, tab);
    }, job.info ?? {});
    // The links of the selection as the page has them now: a grab must leave the page untouched.
    let liveLinks = [];
    if (job.select) {
        const frame = job.select.frame ? page.frame({ name: job.select.frame }) : page.mainFrame();
        liveLinks = await frame.evaluate((selector) =>
            [...document.querySelectorAll(`${selector} a, ${selector} img`)]
                .map((e) => e.getAttribute("href") ?? e.getAttribute("src")), job.select.selector);
    }
    process.stdout.write(JSON.stringify({ answer, liveLinks }) + "\n");
} finally {
    await context.close();
}
