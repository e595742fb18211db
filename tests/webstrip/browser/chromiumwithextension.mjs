// Debian's Chromium, headless as root, with the Vistrel extension loaded unpacked into a profile of
// the test's own: the browser context, its first page and the extension's service worker.
import { chromium } from "playwright-core";

export async function launchWithExtension(job) {
    const context = await chromium.launchPersistentContext(job.profile, {
        executablePath: job.chromium,
        headless: false, // the new headless mode is asked for below: only it loads extensions
        args: [
            "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync",
            `--disable-extensions-except=${job.extension}`, `--load-extension=${job.extension}`,
        ],
    });
    const isExtension = (w) => w.url().startsWith("chrome-extension://");
    const worker = context.serviceWorkers().find(isExtension) ?? await context.waitForEvent("serviceworker", isExtension);
    const page = context.pages()[0] ?? await context.newPage();
    return { context, worker, page };
}
