// The first script of a dashboard's page, a classic one: it loads the page's
// modules, and when one of them does not come (a missing file, a network
// failure), does not read or fails while starting, it says so in the page
// in place of "Loading", which would otherwise stay for ever.
(function () {
  const root = document.getElementById("dashboard");
  if (!root) return;
  import("/web/dashboard.js").catch((e) => {
    const why = e && e.message ? e.message : String(e);
    const message = document.createElement("p");
    message.className = "message error";
    message.textContent = "The dashboard's page could not start: " + why + ". Reload the page to try again.";
    root.replaceChildren(message);
    root.dataset.ready = "error";
  });
})();
