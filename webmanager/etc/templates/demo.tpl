<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="ISO-8859-1">
<title>The Band</title>
<style>
  body { font-family: Arial, Helvetica, sans-serif; margin: 0; }
  .navbar { background: #222; overflow: hidden; }
  .navbar a { float: left; color: #fff; padding: 14px 16px; text-decoration: none; }
  .slide { display: none; height: 300px; color: #fff; font-size: 32px; text-align: center; line-height: 300px; }
  .slide1 { background: #5a7d9a; } .slide2 { background: #9a5a7d; } .slide3 { background: #7d9a5a; }
  .section { max-width: 800px; margin: auto; padding: 32px 16px; text-align: center; }
  .members { display: flex; justify-content: space-around; }
  .member { width: 30%; background: #f1f1f1; padding: 16px; border-radius: 4px; }
  .footer { background: #222; color: #aaa; text-align: center; padding: 24px; }
  .footer span { margin: 0 8px; }
</style>
</head>
<body>
<div class="navbar">
  <a href="#home">Home</a><a href="#band">Band</a><a href="#tour">Tour</a><a href="#contact">Contact</a>
</div>
<div class="slide slide1">Los Angeles</div>
<div class="slide slide2">New York</div>
<div class="slide slide3">Chicago</div>
<div class="section" id="band">
  <h2>THE BAND</h2>
  <p><i>We love music</i></p>
  <p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et
     dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris.</p>
  <div class="members">
    <div class="member"><p><b>Name</b></p><p>Guitarist and Lead Vocalist</p></div>
    <div class="member"><p><b>Name</b></p><p>Drummer</p></div>
    <div class="member"><p><b>Name</b></p><p>Bass Player</p></div>
  </div>
</div>
<div class="footer">
  <span>Facebook</span><span>Instagram</span><span>Twitter</span>
  <p>Powered by Olvenra</p>
</div>
<script>
  var slideIndex = 0;
  function showSlides() {
    var slides = document.getElementsByClassName("slide");
    for (var i = 0; i < slides.length; i++) slides[i].style.display = "none";
    slideIndex = slideIndex % slides.length + 1;
    slides[slideIndex - 1].style.display = "block";
    setTimeout(showSlides, 3000);
  }
  showSlides();
</script>
</body>
</html>
