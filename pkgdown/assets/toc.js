/* The page's table of contents, as bootstrap-toc builds it for pkgdown's
   sidebar: a nested list of links to the page's headings that have an id.
   A few lines here instead of a script fetched from a CDN. */
window.Toc = {
  init: function(options) {
    var $nav = options.$nav;
    if (!$nav || !$nav.length) return;
    var $top = $('<ul class="nav nav-pills flex-column"></ul>');
    var $parent = null;
    options.$scope.each(function() {
      var id = this.id || $(this).parent().attr('id');
      if (!id) return;
      var $item = $('<li class="nav-item"></li>').append(
        $('<a class="nav-link"></a>').attr('href', '#' + id).text($(this).text()));
      if (this.tagName === 'H2' || !$parent) {
        $top.append($item);
        $parent = $item;
      } else {
        var $sub = $parent.children('ul');
        if (!$sub.length) $sub = $('<ul class="nav nav-pills flex-column"></ul>').appendTo($parent);
        $sub.append($item);
      }
    });
    $nav.append($top);
  }
};
