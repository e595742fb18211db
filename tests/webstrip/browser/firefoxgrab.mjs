// Opens a page in Debian's Firefox ESR (headless, WebDriver BiDi) with the Vistrel extension installed
// as a temporary add-on, prepares a selection or names a picture, then calls the function the context
// menu calls, from a page of the extension itself (its background script loaded in a tab, whose
// address the fixed internal identity below makes known). Prints the grab's answer and the
// selection's links as the page then has them, as JSON.
//
//   node firefoxgrab.mjs '{"firefox":..., "extension":..., "profile": (unused), "url":...,
//                          "select": {"selector": "#id"}, "info": {"mediaType": "image", "srcUrl": "..."}}'
// The host's manifest must be in ~/.mozilla/native-messaging-hosts, the one place Firefox reads.
import puppeteer from "puppeteer-core";

const job = JSON.parse(process.argv[2]);
const addonId = "webstrip@vistrel.norvane";
const internalId = "7c1d5b4e-2a3f-4e6b-9c8d-0f1e2d3c4b5a";
const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: job.firefox,
    headless: true,
    // Lets the driver open the extension's own page, which web content may not.
    args: ["--remote-allow-system-access"],
    extraPrefsFirefox: {
        "extensions.webextensions.uuids": JSON.stringify({ [addonId]: internalId }),
        "extensions.originControls.grantByDefault": true,
    },
});
try {
    await browser.installExtension(job.extension);
    const page = await browser.newPage();
    await page.goto(job.url);
    if (job.select) {
        await page.waitForSelector(job.select.selector);
        await page.evaluate((selector) => {
            const range = document.createRange();
            range.selectNodeContents(document.querySelector(selector));
            getSelection().removeAllRanges();
            getSelection().addRange(range);
        }, job.select.selector);
    }
    const extension = await browser.newPage();
    // Its load is not reported to the driver: the page is used once its script has run.
    await extension.goto(`moz-extension://${internalId}/_generated_background_page.html`, { waitUntil: [] })
        .catch(() => {});
    await extension.waitForFunction(() => typeof vistrel === "object");
    const answer = await extension.evaluate(async (url, info) => {
        const tab = (await browser.tabs.query({})).find((t) => t.url === url);
        return vistrel.grabIt(info, tab);
    }, job.url, job.info ?? {});
    const liveLinks = job.select ? await page.evaluate((selector) =>
        [...document.querySelectorAll(`${selector} a, ${selector} img`)]
            .map((e) => e.getAttribute("href") ?? e.getAttribute("src")), job.select.selector) : [];
    process.stdout.write(JSON.stringify({ answer, liveLinks }) + "\n");
} finally {
    await browser.close();
}
