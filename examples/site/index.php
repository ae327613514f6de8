<!doctype html>
<title>Shop</title>
<ul>
  <li><a href="search.php?q=tea">A slow function</a></li>
  <li><a href="checkout.php?product=tea">A failing call and a custom event</a></li>
  <li><a href="account.php">A warning</a></li>
  <li><a href="basket.php?dump_data=1">A code trace</a></li>
</ul>
